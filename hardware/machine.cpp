#include "hardware/machine.h"

#include "input/input.h"

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "cpu/cpu.h"
#include "hardware/flash.h"
#include "hardware/instruction_states.h"
#include "hardware/io.h"
#include "hardware/profile.h"
#include "input/input.h"
#include "sound/profile/full_sound.h"
#include "timing/timing.h"
#include "video/video.h"

FullHardware full_hardware;

namespace {

constexpr uint32_t video_interrupt_register = 0x8000;   // bit 7 VBlank, bit 6 HBlank pulses
constexpr uint8_t vblank_enable_bit = 0x80;
constexpr uint8_t hblank_enable_bit = 0x40;
constexpr uint32_t raster_h_register = 0x8008;
constexpr uint8_t blank_flag = 0x40;          // of the video status register
// "Character over": the sprite line buffer ran out of time. What is known
// is only that VRAM accesses during a line use up a slack of about 5 us, at
// no documented cost per access, so no rule says when it happens: the flag
// is never set here, only cleared as the blank ends, as the chip does.
constexpr uint8_t character_over_flag = 0x80;
constexpr uint8_t reti_opcode = 0x07;
// While halted, time passes in steps no longer than one T1 count, so a
// timer interrupt wakes the processor within one count.
constexpr uint32_t halt_step_clocks = t1_period_clocks;

ClockState& line_clock() { return full_hardware.clock; }

uint32_t clocks_per_state() { return 2u << line_clock().gear; }

void draw_line(unsigned y) {
    clear_line();
    draw_planes();
    if (settings.show_sprites != 0) render_sprite_row(y);
    fill_outside_window_row(y);
    build_palette();
    convert_row(y);
}

// The vertical blank comes once the window's last line is drawn: the line
// before its bottom edge, or its top line when the window is empty; never
// later than the last drawn line. The blank flag and the end of the frame
// stay at line 152 whatever the window.
unsigned vblank_line() {
    unsigned top = low_memory[window_top_register];
    unsigned bottom = low_memory[window_bottom_register];
    unsigned last = bottom > top ? bottom - 1 : top;
    return (last < first_blank_line ? last : first_blank_line - 1) + 1;
}

void begin_line(unsigned line) {
    line_clock().line = static_cast<uint8_t>(line);
    low_memory[raster_register] = static_cast<uint8_t>(line);
    uint8_t& status = low_memory[video_status_register];
    if (line >= first_blank_line)
        status |= blank_flag;
    else
        status &= static_cast<uint8_t>(~blank_flag);
    if (line == 0) status &= static_cast<uint8_t>(~character_over_flag);

    if (line < first_blank_line) draw_line(line);
    bool pulse = line <= last_pulse_line || line == full_lines_per_frame - 1;
    if (pulse && (low_memory[video_interrupt_register] & hblank_enable_bit)) pulse_timer0_input();
    if (line == vblank_line() && (low_memory[video_interrupt_register] & vblank_enable_bit))
        raise_interrupt(int_vblank);
    if (line == first_blank_line) {
        check_alarm(host_local_time());
        line_clock().frame_done = true;
    }
    // The front ends pace by the instruction ticks of the default model, 16
    // to a line of the same length: a line here counts as many, so the
    // desktop runs this model at the console's speed too.
    tick_counter += ticks_per_line;
    full_sound_line();
}

// The top 8 bits of the 10-bit count that falls through the line.
uint8_t raster_h() { return static_cast<uint8_t>((clocks_per_line - 1 - line_clock().line_clocks) >> 2); }

void step() {
    low_memory[raster_h_register] = raster_h();
    unsigned states;
    if (service_interrupts()) {
        states = interrupt_entry_states;
    } else if (line_clock().halted) {
        uint32_t left = clocks_per_line - line_clock().line_clocks;
        advance_clock(left < halt_step_clocks ? left : halt_step_clocks);
        return;
    } else {
        if (before_instruction_hook) before_instruction_hook();
        execute_instruction();
        if (decode.first_byte == reti_opcode && status_text[0] == '\0') leave_interrupt();
        states = instruction_states();
        if (after_step_hook) after_step_hook();
    }
    line_clock().states += states;
    advance_clock(states * clocks_per_state());
}

void load_control(uint8_t code, uint32_t value, unsigned size) { write_control_register(code, value, size); }

// The joypad is sampled once a frame, as the system's vertical-blank
// routine samples it.
void restore_gear_on_press() {
    if (!line_clock().gear_back_on_press || read_joypad() == 0) return;
    line_clock().gear = 0;
    line_clock().gear_back_on_press = false;
}

}  // namespace

void advance_clock(uint32_t clocks) {
    line_clock().clocks += clocks;
    advance_timers(clocks);
    advance_watchdog(clocks);
    line_clock().line_clocks += clocks;
    while (line_clock().line_clocks >= clocks_per_line) {
        line_clock().line_clocks -= clocks_per_line;
        begin_line((line_clock().line + 1u) % full_lines_per_frame);
    }
}

// A pass of the default model waits for a number of instruction ends at
// its last drawn line, which holds ticks_per_line of them: that many frames,
// rounded up, make one pass here.
void run_full_frame() {
    for (uint64_t n = (ends_per_call() + ticks_per_line - 1) / ticks_per_line; n > 0; --n) {
        restore_gear_on_press();
        line_clock().frame_done = false;
        while (!line_clock().frame_done) step();
    }
}

void reset_full_hardware() {
    route_bus_pages();
    start_flash();
    full_hardware = {};
    reset_timers();
    reset_interrupts();
    reset_dma();
    reset_watchdog();
    for (unsigned n = 0; n < dma_channel_count; ++n) low_memory[dma_start_vector_first + n] = 0;
    // The system starts the program with both video interrupts allowed.
    low_memory[video_interrupt_register] = vblank_enable_bit | hblank_enable_bit;
    reset_full_sound();
    begin_line(0);
}

std::string full_hardware_notice() {
    const WatchdogState& w = full_hardware.watchdog;
    if (hardware_profile() != HardwareProfile::full || !w.ran_out) return {};
    return "watchdog ran out in frame " + std::to_string(w.ran_out_frame) +
           " (the program did not write 0x4E to 0x6F in time)";
}

void install_full_hardware() {
    profile_hooks = {};
    profile_hooks.run_frame = run_full_frame;
    profile_hooks.execute_unknown = execute_full_instruction;
    profile_hooks.bios_service = serve_full_bios;
    profile_hooks.load_control = load_control;
    profile_hooks.start = reset_full_hardware;
    profile_hooks.owns_clock = true;

    clear_bus_handlers();
    for (uint32_t a : {timer_run_register, timer01_mode_register, flip_flop_control, timer23_mode_register})
        register_io_write(a, write_timer_register);
    for (const InterruptSourceInfo& source : interrupt_sources)
        register_io_write(source.enable_register, write_interrupt_enable);
    register_io_write(watchdog_mode_register, write_watchdog_register);
    register_io_write(watchdog_control_register, write_watchdog_register);
    install_full_sound();
    install_flash();
    route_bus_pages();
}

void remove_full_hardware() {
    profile_hooks = {};
    remove_full_sound();
    stop_flash();
    clear_bus_handlers();
    restore_bus_pages();
}
