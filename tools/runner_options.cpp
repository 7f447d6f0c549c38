/*
 * Turns the argument vector into a RunnerOptions, and names the files those options read and
 * write. CLI11 splits the arguments and stores plain paths and flags straight into the caller's
 * struct, while values with a syntax of their own are first collected as text and parsed by hand.
 * Two scans surround that step: one over the raw arguments before it, one over values, leftovers
 * and combinations after it. Each refusal is a false return with one line in the error string, and
 * nothing is printed here. The help text is built from the same option table as the parser, so the
 * two cannot drift apart.
 */
#include "tools/runner_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <string_view>

#include "input/input.h"

namespace {

struct ButtonName {
    std::string_view name;
    unsigned button;
};

// Names are compared exactly, so "A" or "Up" is refused as an unknown button.
constexpr ButtonName button_names[] = {
    {"up", NGPKEY_UP}, {"down", NGPKEY_DOWN}, {"left", NGPKEY_LEFT},   {"right", NGPKEY_RIGHT},
    {"a", NGPKEY_A},   {"b", NGPKEY_B},       {"option", NGPKEY_OPTION},
};

// The values that are checked after CLI11 has collected them, so that each
// refusal names the option and the value in our own words.
struct RawOptions {
    std::string frames;
    std::string hardware;
    std::vector<std::string> presses;
    std::vector<std::string> breaks;
    std::string disassemble;
};

// The usage line first, then what the runner does, then the options.
class RunnerFormatter : public CLI::Formatter {
public:
    // Empty because make_usage already prints the description below the usage line; returning it
    // here too would show it twice in the help.
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_usage(const CLI::App* app, std::string) const override {
        return "usage: quillfrog-run ROM [options]\n" + app->get_description() + "\n";
    }
};

// Every option of the runner. An option is one line here, its field in
// RunnerOptions (or RawOptions, when its value needs checking), and, for a
// file, its line in input_files or output_files.
void describe(CLI::App& app, RunnerOptions& o, RawOptions& raw) {
    // The options added below keep references to o and raw and write through them during parse, so
    // both must outlive every use of app.
    app.name("quillfrog-run");
    app.description("Runs a cartridge without a window, as fast as the machine allows.");
    app.formatter(std::make_shared<RunnerFormatter>());
    // Replaces CLI11's built-in "-h,--help", so "-h" is no longer known and ends up among the
    // leftovers as an unknown option.
    app.set_help_flag("--help", "show this text");
    app.set_version_flag("--version", runner_version(), "show the version");
    // The last of repeated options counts, except where a list is collected.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Unknown options are left over rather than thrown, to be named below.
    app.allow_extras();

    // Each option copies the defaults at the moment it is added, so the take-last policy has to be
    // set before this first add_option.
    app.add_option("ROM", o.rom, "the cartridge image")->type_name("FILE");
    app.add_option("--frames", raw.frames, "run N passes (default 60); a pass is one presented picture")
        ->type_name("N");
    app.add_option("--png", o.png_path, "after the last pass, write the 160x152 picture as an RGB PNG")
        ->type_name("FILE");
    app.add_option("--dump-ram", o.ram_path, "after the last pass, write emulated 0x000000-0x03FFFF raw")
        ->type_name("FILE");
    app.add_option("--trace", o.trace_path, "write one line of registers per executed instruction")
        ->type_name("FILE");
    app.add_flag("--regs", o.print_regs, "after the last pass, print the register file");
    // The target is a vector, which CLI11 would otherwise let swallow several following arguments:
    // in "--press a@1 game" the ROM name would become a second press. expected(1) takes one value
    // per occurrence, and TakeAll keeps every occurrence instead of the last.
    app.add_option("--press", raw.presses,
                   "hold a button during passes FROM..TO (1-based, TO defaults to FROM); "
                   "repeatable; BUTTON: up down left right a b option")
        ->type_name("BUTTON@FROM[-TO]")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--report", o.print_report, "after the last pass, print counts and messages on stderr");
    app.add_option("--load-state", o.load_state_path,
                   "before the first pass, restore the machine from a snapshot of this cartridge")
        ->type_name("FILE");
    app.add_option("--save-state", o.save_state_path, "after the last pass, write a snapshot of the machine")
        ->type_name("FILE");
    app.add_option("--hardware", raw.hardware,
                   "the hardware model (default design); full adds the timers, interrupt controller, "
                   "micro-DMA and a clock in CPU states")
        ->type_name("design|full");
    app.add_option("--load-flash", o.load_flash_path,
                   "before the first pass, replay this flash save over the cartridge (needs --hardware full)")
        ->type_name("FILE");
    app.add_option("--save-flash", o.save_flash_path,
                   "after the last pass, write what the game changed in its flash (needs --hardware full)")
        ->type_name("FILE");
    app.add_option("--wav", o.wav_path,
                   "write the whole run's sound as a 48 kHz 16-bit stereo WAV (needs --hardware full)")
        ->type_name("FILE");
    app.add_flag("--trace-disasm", o.trace_disassembly,
                 "with --trace, each line followed by two spaces and the instruction at its PC");
    app.add_option("--break", raw.breaks,
                   "stop the run before the first instruction at ADDR (hexadecimal), print the registers "
                   "and write the outputs; repeatable")
        ->type_name("ADDR")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--disassemble", raw.disassemble,
                   "print the instructions of the image from FROM to TO (hexadecimal, 0x200000 onwards; "
                   "without TO, to the end of the image) and exit without a run")
        ->type_name("FROM[-TO]");
}

// A hexadecimal address, with or without 0x, of at most 24 bits.
bool parse_address(std::string_view text, uint32_t& value) {
    // The prefix does not count towards the six digits; "0x" alone becomes empty and is refused by
    // the next line.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // Six hexadecimal digits are exactly 24 bits, so the result is at most 0xFFFFFF and cannot
    // overflow. Leading zeros count as digits: "00200000" is refused.
    if (text.empty() || text.size() > 6) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is not a digit and still reports success, so
    // "20G0" would pass as 0x20 without the check that all text was used.
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_listing_range(const std::string& text, RunnerOptions& options, std::string& error) {
    // Set in advance as the reason for the plain false returns below; it stays set on success too,
    // so error means something only after false.
    error = "--disassemble expects FROM[-TO] in hexadecimal, got '" + text + "'";
    size_t dash = text.find('-');
    // Without a dash, substr(0, npos) is the whole text. "200000-20001F" gives 0x200000 here and
    // 0x20001F below; "200000-" fails below because its TO is empty.
    if (!parse_address(std::string_view(text).substr(0, dash), options.disassemble_from)) return false;
    if (dash != std::string::npos) {
        uint32_t to = 0;
        if (!parse_address(std::string_view(text).substr(dash + 1), to)) return false;
        // Equal ends are allowed and name a single address, since the range is inclusive.
        if (to < options.disassemble_from) {
            error = "--disassemble: the end comes before the start in '" + text + "'";
            return false;
        }
        options.disassemble_to = to;
    }
    options.disassemble = true;
    return true;
}

// A listing is made instead of a run: the options of a run do not go with it.
bool check_listing_alone(const CLI::App& app, std::string& error) {
    for (const char* option : {"--frames", "--png", "--dump-ram", "--trace", "--regs", "--press", "--report",
                               "--trace-disasm", "--break", "--load-flash", "--save-flash", "--wav"}) {
        // Asks whether the option was given, not whether it changed anything: "--frames 60" is
        // refused although 60 is the default. With several conflicts, the first in the order of
        // this list is named, not the first on the command line.
        if (app.count(option) != 0) {
            error = std::string("--disassemble lists the image without a run; ") + option + " does not go with it";
            return false;
        }
    }
    return true;
}

// A decimal count: digits only, no sign, no spaces.
bool parse_count(std::string_view text, uint64_t& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow is refused rather than wrapped: 18446744073709551616, which is 2^64, comes back as
    // out of range. Zero is accepted, so a caller that cannot use it must check for itself.
    return ec == std::errc() && end == text.data() + text.size();
}

// Fills hold piece by piece, so after a false return it may be partly written and must be dropped,
// as check_values does.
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
    // The default for a missing TO, overwritten by the next line when there is a dash: "a@5" holds
    // pass 5 alone, "a@5-9" passes 5 to 9. "a@5-9-12" is refused, since "9-12" is not all digits.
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

// "--png=" would otherwise take the next argument as its value.
bool refuse_empty_attached_value(int argc, const char* const* argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // After a bare "--" the arguments are names, so one that ends in "=" is left alone.
        if (arg == "--") return true;
        size_t equals = arg.find('=');
        // True when the first "=" is also the last character, so "--png=a=" passes with the value
        // "a=". Without any "=", find gives npos, which equals size() - 1 only for an empty
        // argument, and starts_with has ruled that out.
        if (arg.starts_with("--") && equals == arg.size() - 1) {
            error = std::string(arg.substr(0, equals)) + ": the value is empty";
            return false;
        }
    }
    return true;
}

// No option or file name may be given as an empty text: it would name no
// file, or silently stand for a default.
bool refuse_empty_values(const CLI::App& app, std::string& error) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_items_expected_max() == 0) continue;   // a flag
        for (const std::string& value : option->results()) {
            if (value.empty()) {
                error = option->get_name() + ": the value is empty";
                return false;
            }
        }
    }
    return true;
}

// What CLI11 left over: the "--" that ends the options, options it does not
// know, and names after the ROM's.
bool check_left_over(const CLI::App& app, const RunnerOptions& options, std::string& error) {
    bool options_ended = false;
    for (const std::string& arg : app.remaining()) {
        // Only the first "--" is skipped; a second one counts as a name and is reported as another
        // ROM. A lone "-" is a name as well, hence the size test in the next branch.
        if (arg == "--" && !options_ended) {
            options_ended = true;
        } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else {
            error = "more than one ROM given: '" + options.rom + "' and '" + arg + "'";
            return false;
        }
    }
    return true;
}

bool check_values(const CLI::App& app, const RawOptions& raw, RunnerOptions& options, std::string& error) {
    // Leftovers come first so that a misspelt option is named itself. In "--pgn out.png game",
    // CLI11 takes out.png as the ROM and leaves "--pgn" and "game"; the user reads about "--pgn",
    // not about two ROMs.
    if (!check_left_over(app, options, error) || !refuse_empty_values(app, error)) return false;
    // The ROM is not marked as required in describe, so its absence is caught here. This holds for
    // a listing too.
    if (app.count("ROM") == 0) {
        error = "no ROM given";
        return false;
    }
    // Parsed only when given: the raw text is empty otherwise and would be refused, while
    // options.frames already holds its default.
    if (app.count("--frames") != 0 && !parse_count(raw.frames, options.frames)) {
        error = "--frames expects a number of passes, got '" + raw.frames + "'";
        return false;
    }
    if (app.count("--hardware") != 0) {
        auto profile = parse_hardware_profile(raw.hardware);
        if (!profile) {
            error = "--hardware expects design or full, got '" + raw.hardware + "'";
            return false;
        }
        // Has to be stored before the flash and sound checks below, which compare
        // options.hardware; without --hardware they see the default, design, and refuse.
        options.hardware = *profile;
    }
    for (const char* name : {"--load-flash", "--save-flash"}) {
        if (app.count(name) != 0 && options.hardware != HardwareProfile::full) {
            error = std::string(name) + ": the cartridge flash exists only with --hardware full";
            return false;
        }
    }
    if (app.count("--wav") != 0 && options.hardware != HardwareProfile::full) {
        error = "--wav: the sound hardware exists only with --hardware full";
        return false;
    }
    for (const std::string& text : raw.presses) {
        ButtonHold hold;
        if (!parse_hold(text, hold, error)) return false;
        // Kept in command-line order, with repeated or overlapping holds left as they are.
        options.holds.push_back(hold);
    }
    for (const std::string& text : raw.breaks) {
        uint32_t address = 0;
        if (!parse_address(text, address)) {
            error = "--break expects a hexadecimal address, got '" + text + "'";
            return false;
        }
        options.breaks.push_back(address);
    }
    // An empty path can stand for "not given" because refuse_empty_values has already turned away
    // an empty --trace.
    if (options.trace_disassembly && options.trace_path.empty()) {
        error = "--trace-disasm adds to the trace: it needs --trace";
        return false;
    }
    // Comes after the trace check, so --disassemble with --trace-disasm but no --trace is told
    // that --trace is missing. A malformed range is likewise reported before a conflicting option.
    if (app.count("--disassemble") != 0) {
        if (!parse_listing_range(raw.disassemble, options, error)) return false;
        if (!check_listing_alone(app, error)) return false;
    }
    return true;
}

}  // namespace

bool parse_runner_options(int argc, const char* const* argv, RunnerOptions& options, std::string& error) {
    // Clears what an earlier call left; holds and breaks are only appended to and would otherwise
    // pile up.
    options = RunnerOptions();
    if (!refuse_empty_attached_value(argc, argv, error)) return false;
    CLI::App app;
    RawOptions raw;
    describe(app, options, raw);
    try {
        // Writes into options as it goes, so after a failure the struct can be partly filled and
        // should not be used.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Returns before check_values, so help needs no ROM and ignores unknown options. CLI11
        // derives this exception, like the next two, from ParseError, so the general handler must
        // stay last.
        options.help = true;
        return true;
    } catch (const CLI::CallForVersion&) {
        options.version = true;
        return true;
    } catch (const CLI::ArgumentMismatch& e) {
        // "NAME: 1 required TYPE missing": an option at the end without its value.
        std::string text = e.what();
        // Keeps the part before the colon: "--png: 1 required FILE missing" becomes "--png needs a
        // value". Without a colon the whole text is kept.
        error = text.substr(0, text.find(':')) + " needs a value";
        return false;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    return check_values(app, raw, options, error);
}

// Nothing is parsed here; options and raw exist only because describe needs something to bind to.
std::string runner_help() {
    CLI::App app;
    RunnerOptions options;
    RawOptions raw;
    describe(app, options, raw);
    return app.help();
}

// Joined by the compiler as adjacent literals, so QUILLFROG_VERSION must be defined as a quoted
// string.
std::string runner_version() { return "quillfrog-run " QUILLFROG_VERSION "\n"; }

std::vector<RunFile> input_files(const RunnerOptions& options) {
    std::vector<RunFile> files = {
        {"ROM", options.rom}, {"--load-flash", options.load_flash_path}, {"--load-state", options.load_state_path}};
    // An empty path means the option was not given, so only named files remain.
    std::erase_if(files, [](const RunFile& f) { return f.path.empty(); });
    return files;
}

// Two options with the same path give two entries, which lets the caller find the clash and name
// both options.
std::vector<RunFile> output_files(const RunnerOptions& options) {
    std::vector<RunFile> files = {
        {"--png", options.png_path},
        {"--dump-ram", options.ram_path},
        {"--trace", options.trace_path},
        {"--save-flash", options.save_flash_path},
        {"--save-state", options.save_state_path},
        {"--wav", options.wav_path},
    };
    std::erase_if(files, [](const RunFile& f) { return f.path.empty(); });
    return files;
}
