// The real-time clock behind the BIOS clock calls: the host's local time in
// BCD, and the alarm the program sets, raised as the clock interrupt when
// the host's time reaches it.
#pragma once

#include <cstdint>
#include <ctime>

constexpr unsigned clock_bytes = 7;
constexpr uint8_t alarm_any = 0xFF;   // a field that matches every value

struct RtcAlarm {
    bool armed;
    uint8_t day;      // BCD, or alarm_any
    uint8_t hour;
    uint8_t minute;
    int32_t last_minute;   // the host minute it last fired in, so it fires once
};

// Year (00-90 = 2000-2090, 91-99 = 1991-1999), month, day, hour, minute,
// second, and years since the last leap year in the high nibble with the
// weekday (0 = Sunday) in the low one; all BCD.
void clock_bytes_of(const std::tm& time, uint8_t out[clock_bytes]);
std::tm host_local_time();

void set_alarm(uint8_t day, uint8_t hour, uint8_t minute);
// Checks the alarm against the host's time; raises the interrupt when due.
void check_alarm(const std::tm& now);
