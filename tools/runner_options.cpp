#include "tools/runner_options.h"

#include <charconv>
#include <string_view>

#include "input/input.h"

const char runner_usage[] =
    "usage: quillfrog-run ROM [options]\n"
    "Runs a cartridge without a window, as fast as the machine allows.\n"
    "\n"
    "  --frames N               run N passes (default 60); a pass is one presented picture\n"
    "  --png FILE               after the last pass, write the 160x152 picture as an RGB PNG\n"
    "  --dump-ram FILE          after the last pass, write emulated 0x000000-0x03FFFF raw\n"
    "  --trace FILE             write one line of registers per executed instruction\n"
    "  --regs                   after the last pass, print the register file\n"
    "  --press BUTTON@FROM[-TO] hold a button during passes FROM..TO (1-based); repeatable;\n"
    "                           BUTTON is one of up down left right a b option\n"
    "  --report                 after the last pass, print counts and messages on stderr\n"
    "  --hardware design|full   the hardware model (default design); full adds the timers,\n"
    "                           interrupt controller, micro-DMA and a clock in CPU states\n"
    "  --help                   show this text\n";

namespace {

struct ButtonName {
    std::string_view name;
    unsigned button;
};

constexpr ButtonName button_names[] = {
    {"up", NGPKEY_UP}, {"down", NGPKEY_DOWN}, {"left", NGPKEY_LEFT},   {"right", NGPKEY_RIGHT},
    {"a", NGPKEY_A},   {"b", NGPKEY_B},       {"option", NGPKEY_OPTION},
};

// A decimal count: digits only, no sign, no spaces.
bool parse_count(std::string_view text, uint64_t& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_hold(std::string_view text, ButtonHold& hold, std::string& error) {
    error = "--press expects BUTTON@FROM[-TO], got '" + std::string(text) + "'";
    size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    std::string_view name = text.substr(0, at);
    std::string_view range = text.substr(at + 1);

    bool known = false;
    for (const ButtonName& b : button_names) {
        if (b.name == name) {
            hold.button = b.button;
            known = true;
        }
    }
    if (!known) {
        error = "--press: unknown button '" + std::string(name) + "' (one of up down left right a b option)";
        return false;
    }

    size_t dash = range.find('-');
    if (!parse_count(range.substr(0, dash), hold.from)) return false;
    hold.to = hold.from;
    if (dash != std::string_view::npos && !parse_count(range.substr(dash + 1), hold.to)) return false;
    if (hold.from == 0) {
        error = "--press: passes count from 1, got '" + std::string(text) + "'";
        return false;
    }
    if (hold.to < hold.from) {
        error = "--press: the last pass comes before the first in '" + std::string(text) + "'";
        return false;
    }
    return true;
}

}  // namespace

bool parse_runner_options(int argc, char** argv, RunnerOptions& options, std::string& error) {
    bool have_rom = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Options that take a value read it from the next argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help") {
            options.help = true;
        } else if (arg == "--regs") {
            options.print_regs = true;
        } else if (arg == "--report") {
            options.print_report = true;
        } else if (arg == "--png") {
            if (!value(options.png_path)) return false;
        } else if (arg == "--dump-ram") {
            if (!value(options.ram_path)) return false;
        } else if (arg == "--trace") {
            if (!value(options.trace_path)) return false;
        } else if (arg == "--frames") {
            if (!value(text)) return false;
            if (!parse_count(text, options.frames)) {
                error = "--frames expects a number of passes, got '" + text + "'";
                return false;
            }
        } else if (arg == "--hardware") {
            if (!value(text)) return false;
            auto profile = parse_hardware_profile(text);
            if (!profile) {
                error = "--hardware expects design or full, got '" + text + "'";
                return false;
            }
            options.hardware = *profile;
        } else if (arg == "--press") {
            if (!value(text)) return false;
            ButtonHold hold;
            if (!parse_hold(text, hold, error)) return false;
            options.holds.push_back(hold);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        } else if (have_rom) {
            error = "more than one ROM given: '" + options.rom + "' and '" + std::string(arg) + "'";
            return false;
        } else {
            options.rom = arg;
            have_rom = true;
        }
    }
    if (!have_rom && !options.help) {
        error = "no ROM given";
        return false;
    }
    return true;
}
