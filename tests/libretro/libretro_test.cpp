// The libretro core driven through its entry points by a front end of our
// own: what it tells the front end, pictures and work RAM equal to the
// runner's for the same presses at the same passes, reset, reloading, and
// refused images.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/libretro/core_host.h"
#include "tests/support/flash_programs.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t work_ram_start = 0x4000;
constexpr size_t work_ram_size = 0x3000;
constexpr int16_t stick_full = 0x7FFF;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t bit(unsigned id) { return 1u << id; }

// A console button held over runner passes FROM..TO, and the RetroPad
// input that must give it: the face buttons by position (RetroPad B is the
// console's A), Start as Option, the stick as the d-pad.
struct Hold {
    const char* runner_button;
    PadInput pad;
    uint64_t from, to;
};

const Hold holds[] = {
    {"a", {bit(RETRO_DEVICE_ID_JOYPAD_B)}, 20, 30},
    {"right", {bit(RETRO_DEVICE_ID_JOYPAD_RIGHT)}, 40, 120},
    {"option", {bit(RETRO_DEVICE_ID_JOYPAD_START)}, 130, 135},
    {"b", {bit(RETRO_DEVICE_ID_JOYPAD_A)}, 150, 160},
    {"up", {0, 0, -stick_full}, 170, 200},
    {"left", {0, -stick_full, 0}, 190, 240},
    {"down", {bit(RETRO_DEVICE_ID_JOYPAD_DOWN)}, 250, 260},
    {"right", {0, stick_full, 0}, 270, 280},
};

PadInput pad_at(uint64_t pass) {
    PadInput pad;
    for (const Hold& h : holds) {
        if (pass < h.from || pass > h.to) continue;
        pad.buttons |= h.pad.buttons;
        pad.stick_x = static_cast<int16_t>(pad.stick_x + h.pad.stick_x);
        pad.stick_y = static_cast<int16_t>(pad.stick_y + h.pad.stick_y);
    }
    return pad;
}

class LibretroTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir = fs::temp_directory_path() / ("quillfrog-libretro-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::vector<uint8_t> rom(const char* name) {
        std::string path = shared_rom(name);
        return path.empty() ? std::vector<uint8_t>() : read_file(path);
    }

    // The runner's picture (red, green, blue) and work RAM after `passes`
    // passes with the holds above; both empty when it fails.
    struct RunnerResult {
        std::vector<uint8_t> picture;
        std::vector<uint8_t> work_ram;
    };
    RunnerResult runner(const std::string& rom_path, uint64_t passes, bool with_holds = true,
                        const char* hardware = "design") {
        fs::path png = dir / "runner.png";
        fs::path ram = dir / "runner.ram";
        std::string command = std::string(QUILLFROG_RUN) + " '" + rom_path + "' --frames " +
                              std::to_string(passes) + " --png '" + png.string() + "' --dump-ram '" +
                              ram.string() + "' --hardware " + hardware;
        if (with_holds)
            for (const Hold& h : holds)
                command += " --press " + std::string(h.runner_button) + "@" + std::to_string(h.from) + "-" +
                           std::to_string(h.to);
        RunnerResult result;
        if (std::system(command.c_str()) != 0) return result;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return result;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return result;
        result.picture = std::move(pixels);
        std::vector<uint8_t> memory = read_file(ram.string());
        if (memory.size() >= work_ram_start + work_ram_size)
            result.work_ram.assign(memory.begin() + work_ram_start,
                                   memory.begin() + work_ram_start + work_ram_size);
        return result;
    }

    static std::vector<uint8_t> work_ram(const CoreHost& host) {
        size_t size = 0;
        const uint8_t* ram = host.memory(RETRO_MEMORY_SYSTEM_RAM, size);
        return ram ? std::vector<uint8_t>(ram, ram + size) : std::vector<uint8_t>();
    }
};

TEST_F(LibretroTest, TellsTheFrontEndWhatItIs) {
    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    retro_system_info info = host.system_info();
    EXPECT_STREQ(info.library_name, "quillfrog");
    EXPECT_STREQ(info.valid_extensions, "ngp|ngc|ngpc|npc");
    EXPECT_FALSE(info.need_fullpath) << "the image comes in memory";
    EXPECT_EQ(host.offered_defaults["quillfrog_pictures_per_pass"], "every frame");
    EXPECT_EQ(host.offered_defaults["quillfrog_colour_mode"], "automatic");

    // One console frame is 515 x 198 clocks of 6.144 MHz.
    struct RateCase {
        const char* pictures_per_pass;
        double fps;
    };
    const RateCase rates[] = {{"every frame", 6144000.0 / (515 * 198)},
                              {"every second frame", 6144000.0 / (2 * 515 * 198)}};
    for (const RateCase& r : rates) {
        host.option_values["quillfrog_pictures_per_pass"] = r.pictures_per_pass;
        std::vector<uint8_t> image(0x40);
        ASSERT_TRUE(host.load(image));
        retro_system_av_info av = host.av_info();
        EXPECT_DOUBLE_EQ(av.timing.fps, r.fps) << r.pictures_per_pass;
        EXPECT_EQ(av.geometry.base_width, 160u);
        EXPECT_EQ(av.geometry.base_height, 152u);
        EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 160.0f / 152.0f);
        EXPECT_EQ(host.pixel_format, RETRO_PIXEL_FORMAT_XRGB8888);
        host.unload();
    }

    // The .info file RetroArch reads beside the library.
    fs::path info_file = fs::path(QUILLFROG_LIBRETRO_CORE).replace_extension(".info");
    std::vector<uint8_t> bytes = read_file(info_file.string());
    std::string text(bytes.begin(), bytes.end());
    for (const char* line : {"corename = \"quillfrog\"", "supported_extensions = \"ngp|ngc|ngpc|npc\"",
                             "supports_no_game = \"false\"", "savestate = \"true\"", "license = "})
        EXPECT_NE(text.find(line), std::string::npos) << info_file << " lacks " << line;
}

// Audio goes out once per run, as long as the pass is: 796.640625 stereo
// samples per console frame, the fraction carried to the next run.
TEST_F(LibretroTest, EachRunSendsThePassLengthOfSilence) {
    struct AudioCase {
        const char* pictures_per_pass;
        unsigned runs;
        size_t first_run_frames;
    };
    const AudioCase cases[] = {{"every frame", 64, 796}, {"every second frame", 32, 1593}};
    for (const AudioCase& c : cases) {
        CoreHost host;
        ASSERT_TRUE(host.ok()) << host.error();
        host.option_values["quillfrog_pictures_per_pass"] = c.pictures_per_pass;
        ASSERT_TRUE(host.load(std::vector<uint8_t>(0x40)));
        size_t total = 0;
        for (unsigned i = 0; i < c.runs; ++i) {
            host.run();
            EXPECT_EQ(host.polls_this_run, 1u) << c.pictures_per_pass << ": input is polled once per run";
            if (i == 0) {
                EXPECT_EQ(host.audio_frames_this_run, c.first_run_frames) << c.pictures_per_pass;
            }
            total += host.audio_frames_this_run;
        }
        EXPECT_EQ(total, 50985u) << c.pictures_per_pass << ": 64 console frames of samples";
        EXPECT_TRUE(host.audio_silent);
    }
}

TEST_F(LibretroTest, RefusesEmptyAndOversizedImagesAndStillLoadsTheNext) {
    struct Refused {
        const char* name;
        size_t size;
        const char* reason;
    };
    const Refused cases[] = {{"empty", 0, "the file is empty"},
                             {"4 MiB + 1", 0x400001, "the image is larger than 4 MiB"}};
    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    for (const Refused& c : cases) {
        host.log.clear();
        EXPECT_FALSE(host.load(std::vector<uint8_t>(c.size, 0x5A), "refused.ngc")) << c.name;
        ASSERT_EQ(host.log.size(), 1u) << c.name;
        EXPECT_NE(host.log[0].find(c.reason), std::string::npos) << c.name << ": " << host.log[0];
        EXPECT_NE(host.log[0].find("refused.ngc"), std::string::npos) << c.name << ": " << host.log[0];
        size_t size = 1;
        EXPECT_EQ(host.memory(RETRO_MEMORY_SYSTEM_RAM, size), nullptr) << c.name;
        EXPECT_EQ(size, 0u) << c.name;
    }
    std::vector<uint8_t> largest(0x400000);
    EXPECT_TRUE(host.load(largest)) << "an image of exactly 4 MiB is taken";
    host.run();
    EXPECT_EQ(host.width, 160u);
}

// The colour mode reaches the program through the system byte 0x6F91
// (0x10 in colour), which lies in the work RAM the core shows, and the
// palette: monochrome pictures are grey.
TEST_F(LibretroTest, ColourModeOptionOverridesTheHeader) {
    struct ColourCase {
        const char* option;   // nullptr: not set by the front end
        uint8_t header_flag;
        uint8_t system_byte;
    };
    const ColourCase cases[] = {
        {nullptr, 0x10, 0x10}, {"automatic", 0x10, 0x10}, {"automatic", 0x00, 0x00},
        {"colour", 0x00, 0x10}, {"monochrome", 0x10, 0x00},
    };
    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    for (const ColourCase& c : cases) {
        std::string name = std::string(c.option ? c.option : "unset") + ", header " + std::to_string(c.header_flag);
        host.option_values.clear();
        if (c.option) host.option_values["quillfrog_colour_mode"] = c.option;
        std::vector<uint8_t> image(0x40);
        image[0x23] = c.header_flag;
        ASSERT_TRUE(host.load(image)) << name;
        size_t size = 0;
        uint8_t* ram = host.memory(RETRO_MEMORY_SYSTEM_RAM, size);
        ASSERT_NE(ram, nullptr) << name;
        ASSERT_EQ(size, work_ram_size) << name;
        EXPECT_EQ(ram[0x6F91 - work_ram_start], c.system_byte) << name;
        host.unload();
    }

    std::string path = shared_rom("POCKETRACE.ngp");
    if (path.empty()) GTEST_SKIP() << "shared cartridges not found";
    auto grey = [](const std::vector<uint8_t>& rgb) {
        for (size_t i = 0; i < rgb.size(); i += 3)
            if (rgb[i] != rgb[i + 1] || rgb[i] != rgb[i + 2]) return false;
        return true;
    };
    host.option_values.clear();
    ASSERT_TRUE(host.load(read_file(path)));
    for (int i = 0; i < 120; ++i) host.run();
    EXPECT_FALSE(grey(host.picture_rgb())) << "a colour cartridge shows colours";
    host.option_values["quillfrog_colour_mode"] = "monochrome";
    host.options_changed = true;
    host.run();
    EXPECT_TRUE(grey(host.picture_rgb())) << "changed while running, the next picture is grey";
}

// A change of the pictures per pass while running changes the rate the
// front end is told, at once.
TEST_F(LibretroTest, PicturesPerPassChangedWhileRunningTellsTheNewRate) {
    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    ASSERT_TRUE(host.load(std::vector<uint8_t>(0x40)));
    host.run();
    double one_frame = host.av_info().timing.fps;
    host.option_values["quillfrog_pictures_per_pass"] = "every second frame";
    host.options_changed = true;
    host.run();
    EXPECT_TRUE(host.av_info_changed);
    EXPECT_DOUBLE_EQ(host.av_info().timing.fps, one_frame / 2);
    EXPECT_EQ(host.audio_frames_this_run, 1593u) << "the run already covers two frames";
}

// Restarting and switching content as RetroArch does: each start of a
// cartridge runs as the runner's does from its start, whatever ran before.
TEST_F(LibretroTest, ResetReloadAndReinitStartTheCartridgeAfresh) {
    std::string race = shared_rom("POCKETRACE.ngp");
    std::string sample = shared_rom("SAMPLE_CC900.ngp");
    std::string psg = shared_rom("PSGLIB_TEST.ngp");
    if (race.empty() || sample.empty() || psg.empty()) GTEST_SKIP() << "shared cartridges not found";
    const uint64_t passes = 160;
    auto run_from_start = [&](CoreHost& host, const std::string& path, const char* step) {
        for (uint64_t pass = 1; pass <= passes; ++pass) host.run(pad_at(pass));
        RunnerResult expected = runner(path, passes);
        ASSERT_FALSE(expected.picture.empty()) << "runner failed";
        EXPECT_TRUE(host.picture_rgb() == expected.picture) << step;
        EXPECT_TRUE(work_ram(host) == expected.work_ram) << step;
    };
    {
        CoreHost host;
        ASSERT_TRUE(host.ok()) << host.error();
        host.option_values["quillfrog_pictures_per_pass"] = "every second frame";
        ASSERT_TRUE(host.load(read_file(race)));
        for (uint64_t pass = 1; pass <= 77; ++pass) host.run(pad_at(pass + 100));
        host.reset();
        run_from_start(host, race, "after reset");

        host.unload();
        ASSERT_TRUE(host.load(read_file(sample)));
        run_from_start(host, sample, "after unloading and loading another cartridge");

        host.unload();
        host.deinit();
        host.init();
        ASSERT_TRUE(host.load(read_file(psg)));
        run_from_start(host, psg, "after deinit and init");
    }
    CoreHost again;
    ASSERT_TRUE(again.ok()) << again.error();
    again.option_values["quillfrog_pictures_per_pass"] = "every second frame";
    ASSERT_TRUE(again.load(read_file(race)));
    run_from_start(again, race, "after dlclose and dlopen");
}

// A state taken after 100 runs, restored after 100 more, gives the same
// 100 pictures and sounds again, in both hardware models; every state of a cartridge has one size, as
// run-ahead and rewind need; a state that does not fit is refused and
// changes nothing.
TEST_F(LibretroTest, RestoredStateRunsTheSamePicturesAgain) {
    // The racing game moves its pictures; the sound library's test plays
    // music in the full model.
    struct StateCase {
        const char* hardware;
        const char* cartridge;
    };
    for (const StateCase& c : {StateCase{"design", "POCKETRACE.ngp"}, StateCase{"full", "PSGLIB_TEST.ngp"}}) {
        const char* hardware = c.hardware;
        std::string race = shared_rom(c.cartridge);
        std::string sample = shared_rom("SAMPLE_CC900.ngp");
        if (race.empty() || sample.empty()) GTEST_SKIP() << "shared cartridges not found";
        SCOPED_TRACE(hardware);
        CoreHost host;
        ASSERT_TRUE(host.ok()) << host.error();
        host.option_values["quillfrog_hardware"] = hardware;
        EXPECT_EQ(host.serialize_size(), 0u) << "no state without a cartridge";
        ASSERT_TRUE(host.load(read_file(sample)));
        std::vector<uint8_t> other_cartridge = host.serialize();
        ASSERT_FALSE(other_cartridge.empty());
        host.unload();

        ASSERT_TRUE(host.load(read_file(race)));
        size_t size = host.serialize_size();
        for (uint64_t run = 1; run <= 100; ++run) host.run(pad_at(run));
        std::vector<uint8_t> state = host.serialize();
        ASSERT_EQ(state.size(), size);
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<uint64_t> sounds;
        for (uint64_t run = 101; run <= 200; ++run) {
            host.run(pad_at(run));
            pictures.push_back(host.frame);
            sounds.push_back(host.audio_hash_this_run);
        }
        EXPECT_EQ(host.serialize_size(), size) << "the size changed while running";
        bool pictures_move = false, sound_changes = false;
        for (size_t i = 1; i < pictures.size(); ++i) {
            pictures_move = pictures_move || pictures[i] != pictures[0];
            sound_changes = sound_changes || sounds[i] != sounds[0];
        }
        EXPECT_TRUE(pictures_move || sound_changes) << "nothing changes, so the runs test nothing";

        ASSERT_TRUE(host.unserialize(state));
        for (uint64_t run = 101; run <= 200; ++run) {
            host.run(pad_at(run));
            ASSERT_EQ(host.frame, pictures[run - 101]) << "run " << run << " after the restore";
            ASSERT_EQ(host.audio_hash_this_run, sounds[run - 101]) << "sound of run " << run << " after the restore";
        }

        // Refused states: the machine goes on as if they had not been offered.
        ASSERT_TRUE(host.unserialize(state));
        host.log.clear();
        std::vector<uint8_t> truncated(state.begin(), state.end() - 1);
        EXPECT_FALSE(host.unserialize(truncated));
        EXPECT_FALSE(host.unserialize(other_cartridge));
        EXPECT_EQ(host.log.size(), 2u) << "each refusal is logged with its reason";
        for (uint64_t run = 101; run <= 110; ++run) {
            host.run(pad_at(run));
            ASSERT_EQ(host.frame, pictures[run - 101]) << "run " << run << " after the refused states";
            ASSERT_EQ(host.audio_hash_this_run, sounds[run - 101]) << "sound of run " << run << " after the refused states";
        }
    }
}

// In the full-hardware profile the sound system's samples go out, as many
// as the pass's time holds (a sample every 128 master clocks, a frame of
// 199 lines of 515 clocks), and the rate the front end is told follows the
// longer frame, also when a restart changes the model.
TEST_F(LibretroTest, FullHardwareSendsTheSoundOfEachPass) {
    std::string path = shared_rom("PSGLIB_TEST.ngp");
    if (path.empty()) GTEST_SKIP() << "shared cartridges not found";
    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    ASSERT_TRUE(host.load(read_file(path)));
    EXPECT_DOUBLE_EQ(host.av_info().timing.fps, 6144000.0 / (515 * 198));
    host.option_values["quillfrog_hardware"] = "full";
    host.options_changed = true;
    host.run();
    host.av_info_changed = false;
    host.reset();
    EXPECT_TRUE(host.av_info_changed) << "the restart changed the model";
    EXPECT_DOUBLE_EQ(host.av_info().timing.fps, 6144000.0 / (515 * 199));
    EXPECT_DOUBLE_EQ(host.av_info().timing.sample_rate, 48000.0);

    const unsigned runs = 120;
    size_t total = 0;
    host.audio_silent = true;
    for (unsigned i = 0; i < runs; ++i) {
        host.run();
        total += host.audio_frames_this_run;
    }
    // A pass ends where the blank begins, so the first one after the start
    // holds the 152 drawn lines only.
    const double expected = ((runs - 1) * 199.0 + 152) * 515 / 128;
    EXPECT_NEAR(static_cast<double>(total), expected, 515.0 / 128 + 1) << "samples of " << runs << " frames";
    EXPECT_FALSE(host.audio_silent) << "the cartridge plays music from its start";
}

struct ModeCase {
    const char* pictures_per_pass;
    unsigned runs_per_runner_pass;
    const char* hardware;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.pictures_per_pass << ", " << c.hardware; }

class LibretroPictureTest : public LibretroTest, public ::testing::WithParamInterface<ModeCase> {};

// 300 runs with scripted input, in both hardware models. In
// every-second-frame mode a run is one runner pass; in every-frame mode two
// runs are, since a pass then ends after one frame instead of two, and the
// input is held from the first run of the pair. At pass 150 every shared
// cartridge shows the presses in its picture or its RAM, so an input that
// did not arrive shows there.
TEST_P(LibretroPictureTest, PicturesAndWorkRamEqualTheRunners) {
    const ModeCase& mode = GetParam();
    const unsigned runs = 300;
    const uint64_t checkpoints[] = {1, 100, 150, 300};   // runner passes
    const uint64_t pass_that_shows_the_presses = 150;
    for (const char* name : {"POCKETRACE.ngp", "SAMPLE_CC900.ngp", "SAMPLE_LLVM.ngp", "PSGLIB_TEST.ngp"}) {
        SCOPED_TRACE(name);
        std::string path = shared_rom(name);
        if (path.empty()) GTEST_SKIP() << "shared cartridges not found";
        CoreHost host;
        ASSERT_TRUE(host.ok()) << host.error();
        host.option_values["quillfrog_pictures_per_pass"] = mode.pictures_per_pass;
        host.option_values["quillfrog_hardware"] = mode.hardware;
        ASSERT_TRUE(host.load(read_file(path), path.c_str()));

        unsigned compared = 0;
        for (unsigned run = 1; run <= runs; ++run) {
            uint64_t pass = (run + mode.runs_per_runner_pass - 1) / mode.runs_per_runner_pass;
            host.run(pad_at(pass));
            if (run % mode.runs_per_runner_pass != 0 ||
                std::find(std::begin(checkpoints), std::end(checkpoints), pass) == std::end(checkpoints))
                continue;
            RunnerResult expected = runner(path, pass, true, mode.hardware);
            ASSERT_FALSE(expected.picture.empty()) << "runner failed";
            EXPECT_EQ(host.width, 160u);
            EXPECT_EQ(host.height, 152u);
            EXPECT_TRUE(host.picture_rgb() == expected.picture) << "picture after pass " << pass;
            EXPECT_TRUE(work_ram(host) == expected.work_ram) << "work RAM after pass " << pass;
            if (pass == pass_that_shows_the_presses) {
                RunnerResult unpressed = runner(path, pass, false, mode.hardware);
                EXPECT_TRUE(unpressed.picture != expected.picture || unpressed.work_ram != expected.work_ram)
                    << "the presses change nothing by pass " << pass << ", so they test nothing";
            }
            ++compared;
        }
        EXPECT_GE(compared, 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(PicturesPerPass, LibretroPictureTest,
                         ::testing::Values(ModeCase{"every second frame", 1, "design"},
                                           ModeCase{"every frame", 2, "design"},
                                           ModeCase{"every frame", 2, "full"}),
                         [](const auto& info) {
                             return std::string(info.param.runs_per_runner_pass == 1 ? "EverySecondFrame"
                                                                                     : "EveryFrame") +
                                    (std::string(info.param.hardware) == "full" ? "FullHardware" : "");
                         });

}  // namespace

namespace {

// The hardware option picks the model at the cartridge's start: a program
// that runs JR F (which never jumps) and then stores a marker stops at the
// JR in the default model, which does not execute it, and stores the
// marker in the full one.
TEST_F(LibretroTest, HardwareOptionPicksTheModelAtTheStart) {
    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    EXPECT_EQ(host.offered_defaults["quillfrog_hardware"], "design");
    std::vector<uint8_t> image(0x100);
    image[0x1C] = 0x40;
    image[0x1E] = 0x20;
    const uint8_t program[] = {0x60, 0x00, 0xF1, 0x00, 0x40, 0x00, 0x5A, 0x68, 0xFE};   // JR F; LD (0x4000),0x5A; JR $
    std::copy(std::begin(program), std::end(program), image.begin() + 0x40);
    struct Case {
        const char* option;
        uint8_t marker;
    } cases[] = {{nullptr, 0x00}, {"design", 0x00}, {"full", 0x5A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "unset");
        host.option_values.clear();
        if (c.option) host.option_values["quillfrog_hardware"] = c.option;
        ASSERT_TRUE(host.load(image));
        for (int i = 0; i < 3; ++i) host.run();
        EXPECT_EQ(work_ram(host)[0], c.marker);
        host.unload();
    }
}

// The full model's game saves: the score a program keeps in its flash is in
// the save folder after the unload and comes back at the next load; a
// damaged save is set aside and named in the log.
TEST_F(LibretroTest, FlashSavesLiveInTheSaveFolder) {
    fs::path folder = fs::temp_directory_path() / ("quillfrog-libretro-saves-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<uint8_t> image(0x40);
    image[0x1C] = 0x40;
    image[0x1E] = 0x20;
    asm900::Program keeper = asm900::score_keeper();
    image.insert(image.end(), keeper.bytes.begin(), keeper.bytes.end());

    CoreHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    host.save_directory = folder.string();
    host.option_values["quillfrog_hardware"] = "full";
    for (uint8_t expected = 1; expected <= 2; ++expected) {
        ASSERT_TRUE(host.load(image, "score.ngp"));
        for (int i = 0; i < 3; ++i) host.run();
        EXPECT_EQ(work_ram(host)[asm900::score_copy_address - work_ram_start], expected);
        host.unload();
    }
    std::vector<fs::path> saves;
    for (const auto& entry : fs::directory_iterator(folder)) saves.push_back(entry.path());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].extension(), ".flash");

    std::ofstream(saves[0]) << "scribbled over";
    ASSERT_TRUE(host.load(image, "score.ngp"));
    host.run();
    EXPECT_EQ(work_ram(host)[asm900::score_copy_address - work_ram_start], 1) << "started from the image";
    EXPECT_TRUE(fs::exists(saves[0].string() + ".bad"));
    bool logged = false;
    for (const std::string& line : host.log) logged = logged || line.find("not a quillfrog flash save") != std::string::npos;
    EXPECT_TRUE(logged);
    host.unload();
    fs::remove_all(folder);
}

}  // namespace
