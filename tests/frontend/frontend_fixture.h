// The front end started as app_main starts it, on the headless backend, with
// the test's thread as the user-interface thread: the test queues input and
// pumps the messages, then inspects what happened.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/resources.h"
#include "platform/headless/headless.h"

class FrontendTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Exits through the Exit command (which ends the thread and releases
    // the core) unless the test already did.
    void TearDown() override;

    // Dispatches every ready message as app_main's loop does.
    void pump();
    void command(int id);
    void key_down(int16_t code, bool control = false);
    void key_up(int16_t code);

    // A cartridge image in a temporary file: the header with the start
    // address 0x200040 and the colour flag, then the program at 0x40.
    std::string write_cartridge(const std::vector<uint8_t>& program, bool colour = true);
    // A file of `size` zero bytes.
    std::string write_file(const std::string& name, size_t size);
    // Opens the cartridge through "Open ROM..." with the dialog answering it.
    void open(const std::string& path);
    // Opens a cartridge that loops on one jump and runs it.
    void open_and_run();

    // Waits until the emulation thread sleeps in its start pause, then
    // advances the clock past it.
    void pass_start_pause();
    // Passes the start pause and advances the clock until at least n
    // frames have been presented in all.
    void run_until_presented(int n);

    HeadlessBackend headless;
    bool quit_seen = false;
    std::vector<std::filesystem::path> files;
};

// JR T,$: a program that stays where it is.
const std::vector<uint8_t> endless_loop = {0x68, 0xFE};
