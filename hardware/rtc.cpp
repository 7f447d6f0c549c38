/*
 * Turns host time into the BCD bytes of the clock calls and compares it with the program's alarm.
 * The frame driver calls check_alarm once a frame, so a matching minute is seen many times.
 */
#include "hardware/rtc.h"

#include "hardware/interrupts.h"
#include "hardware/machine.h"

namespace {

uint8_t bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

bool field_matches(uint8_t field, int value) { return field == alarm_any || field == bcd(value); }

}  // namespace

void clock_bytes_of(const std::tm& time, uint8_t out[clock_bytes]) {
    int year = time.tm_year + 1900;
    out[0] = bcd(year % 100);
    out[1] = bcd(time.tm_mon + 1);
    out[2] = bcd(time.tm_mday);
    out[3] = bcd(time.tm_hour);
    out[4] = bcd(time.tm_min);
    out[5] = bcd(time.tm_sec > 59 ? 59 : time.tm_sec);
    // A Wednesday in 2023 gives 0x33: 2023 % 4 is 3, and the weekday is 3.
    out[6] = static_cast<uint8_t>((year % 4) << 4 | time.tm_wday);
}

std::tm host_local_time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void set_alarm(uint8_t day, uint8_t hour, uint8_t minute) {
    // No minute stamp is -1, so a newly set alarm can fire even in the current minute.
    full_hardware.alarm = {true, day, hour, minute, -1};
}

void check_alarm(const std::tm& now) {
    RtcAlarm& alarm = full_hardware.alarm;
    if (!alarm.armed) return;
    int32_t minute_stamp = ((now.tm_yday * 24) + now.tm_hour) * 60 + now.tm_min;
    // The alarm stays armed after firing; this stops it repeating within the same minute.
    if (minute_stamp == alarm.last_minute) return;
    if (field_matches(alarm.day, now.tm_mday) && field_matches(alarm.hour, now.tm_hour) &&
        field_matches(alarm.minute, now.tm_min)) {
        alarm.last_minute = minute_stamp;
        raise_interrupt(int_rtc_alarm);
    }
}
