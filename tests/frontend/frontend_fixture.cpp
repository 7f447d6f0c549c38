/*
 * Drives the real frontend from the test's thread, with a headless backend in place of the device.
 * Helpers hand input to the backend and then pump the message queue, so its effects are in place
 * when they return. Cartridges go to temporary files and are opened through a prepared file dialog
 * answer. To get frames, the helpers wait until the emulation thread sleeps and then advance the
 * clock.
 */
#include "tests/frontend/frontend_fixture.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "core/machine.h"
#include "input/input.h"

void FrontendTest::SetUp() {
    ASSERT_TRUE(core_init());
    // Keys and the cap are globals that outlive a test, so both are reset here.
    std::memset(key_state, 0, sizeof key_state);
    fast_forward_cap = default_fast_forward_cap;
    ASSERT_TRUE(init_instance(&program_resources, ShowCommand::show_normal));
    pump();
}

void FrontendTest::TearDown() {
    // Tests that quit by themselves have no window left, but the quit message must have been seen
    // either way.
    if (is_window_alive(main_window)) command(command_exit);
    EXPECT_TRUE(quit_seen);
    for (const auto& f : files) std::filesystem::remove(f);
}

void FrontendTest::pump() {
    const AcceleratorTable* accelerators = load_accelerators(&program_resources, accelerators_main);
    Msg message;
    while (peek_message(message)) {
        if (message.message == Message::quit) {
            // Noted without leaving the loop, so messages queued behind it are still handled.
            quit_seen = true;
            continue;
        }
        // A key that becomes a command must not also be dispatched as a key press.
        if (!translate_accelerator(message.window, accelerators, message)) {
            translate_message(message);
            dispatch_message(message);
        }
    }
}

void FrontendTest::command(int id) {
    headless.choose(id);
    pump();
}

void FrontendTest::key_down(int16_t code, bool control) {
    headless.press(code, control);
    pump();
}

void FrontendTest::key_up(int16_t code) {
    headless.release(code);
    pump();
}

std::string FrontendTest::write_cartridge(const std::vector<uint8_t>& program, bool colour) {
    std::vector<uint8_t> image(0x40, 0);
    // The start address 0x200040, lowest byte first, points just past this 64-byte header.
    image[0x1C] = 0x40;
    image[0x1D] = 0x00;
    image[0x1E] = 0x20;
    image[0x23] = colour ? 0x10 : 0x00;
    image.insert(image.end(), program.begin(), program.end());
    std::string name = "cart" + std::to_string(files.size()) + ".ngc";
    std::string path = write_file(name, 0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path;
}

std::string FrontendTest::write_file(const std::string& name, size_t size) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 (std::string("quillfrog_") + test->name() + "_" +
                                  std::to_string(::getpid()) + "_" + name);
    std::ofstream out(path, std::ios::binary);
    // Writing only the last byte gives the file its size; for zero, size - 1 would wrap around.
    if (size > 0) {
        out.seekp(std::streamoff(size - 1));
        out.put('\0');
    }
    files.push_back(path);
    return path.string();
}

void FrontendTest::open(const std::string& path) {
    headless.answer_file_dialog(path);
    command(command_open_rom);
}

void FrontendTest::open_and_run() {
    open(write_cartridge(endless_loop));
    ASSERT_TRUE(rom_loaded);
    command(command_run_rom);
    ASSERT_TRUE(emulation_running);
}

void FrontendTest::pass_start_pause() {
    ASSERT_TRUE(wait_for([] { return event_state(run_event).sleepers == 1; }));
    advance_clock(event_state(run_event).deadline - clock_now());
}

// Here n is the total since the backend was created, not a number of further frames. The thread
// must be in, or about to enter, a sleep.
void FrontendTest::run_until_presented(int n) {
    pass_start_pause();
    ASSERT_TRUE(wait_for([&] {
        if (headless.frames_presented() >= n) return true;
        advance_clock(std::chrono::milliseconds(20));
        return false;
    })) << "frames presented: " << headless.frames_presented();
}
