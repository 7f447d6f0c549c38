// The runner's end-to-end fixture: a temporary folder, small cartridge
// images written into it, and runs of quillfrog-run with what they printed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tests/support/asm.h"

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Replaces every "{dir}" in `text` by the folder.
inline std::string expand(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

// "instructions: N" from a report.
inline uint64_t reported_instructions(const std::string& report) {
    size_t at = report.find("instructions: ");
    return at == std::string::npos ? 0 : std::stoull(report.substr(at + 14));
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillfrog-run-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // An image of `size` bytes with the start address in its header and the
    // program at its place in the cartridge area.
    fs::path cartridge(const char* name, const asm900::Program& program, size_t size = 0x20000) {
        std::string image(size, '\0');
        image[0x1C] = static_cast<char>(program.origin);
        image[0x1D] = static_cast<char>(program.origin >> 8);
        image[0x1E] = static_cast<char>(program.origin >> 16);
        image[0x23] = 0x10;
        for (size_t i = 0; i < program.bytes.size(); ++i) {
            uint32_t a = program.origin + static_cast<uint32_t>(i);
            size_t offset = a >= cart_high_start ? a - cart_high_start + cart_half_size : a - cart_low_start;
            bool in_image = (a >= cart_low_start && a < cart_low_start + cart_half_size) ||
                            (a >= cart_high_start && a < cart_high_start + cart_half_size);
            if (in_image && offset < size) image[offset] = static_cast<char>(program.bytes[i]);
        }
        fs::path path = fs::path(dir) / name;
        std::ofstream(path, std::ios::binary) << image;
        return path;
    }

    // A cartridge of NOPs from 0x200040.
    fs::path nops() { return cartridge("nops.ngp", asm900::Program()); }

    // Runs the runner through the shell; `shell_prefix` comes first on the
    // command line (a ulimit, say).
    Result run(const std::string& arguments, const std::string& shell_prefix = "") {
        fs::path out = fs::path(dir) / "stdout.txt";
        fs::path err = fs::path(dir) / "stderr.txt";
        std::string command = shell_prefix + std::string(QUILLFROG_RUN) + " " + arguments + " >" + out.string() +
                              " 2>" + err.string();
        int status = std::system(command.c_str());
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    fs::path file(const char* name) const { return fs::path(dir) / name; }

    std::string dir;
};
