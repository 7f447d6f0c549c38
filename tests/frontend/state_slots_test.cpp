// State slots and rewind on the desktop: F2/F4 save and load the current
// slot in the user's data folder, F6/F7 choose it, each with its note over
// the picture; a damaged slot says why; Backspace held steps back in time.
// Game saves of the full-hardware profile live in the same data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cart/cart.h"
#include "core/machine.h"
#include "snapshot/snapshot.h"
#include "timing/timing.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/asm.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/support/flash_programs.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

constexpr uint32_t counter_address = 0x4000;

// Counts at 0x4000 (a word) for ever, so that every moment differs.
std::vector<uint8_t> counting_loop() {
    using namespace asm900;
    Program p;
    p << incw(1, abs16(counter_address)) << jr(Cond::T, -6);
    return p.bytes;
}

// The environment variables the data folder comes from, set for one test
// and put back afterwards.
class Environment {
public:
    void set(const char* name, const std::string* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first, it->second->c_str(), 1);
            else ::unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class StateSlotsTest : public FrontendTest {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("quillfrog-slots-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
        std::string home_text = home.string(), data_text = (home / "data").string();
        environment.set("HOME", &home_text);
        environment.set("XDG_DATA_HOME", &data_text);
        state_slot = 0;
        FrontendTest::SetUp();
    }
    void TearDown() override {
        FrontendTest::TearDown();
        fs::remove_all(home);
    }

    void open_counting_and_run() {
        open(write_cartridge(counting_loop()));
        ASSERT_TRUE(rom_loaded);
        command(command_run_rom);
        run_until_presented(3);
    }
    // The counter, read with the thread at its wait.
    uint16_t counter() {
        bool running = emulation_running && !emulation_paused;
        if (running) halt_emulation_thread();
        uint16_t value = static_cast<uint16_t>(low_memory[counter_address] | low_memory[counter_address + 1] << 8);
        if (running) set_event(run_event);
        return value;
    }
    // The machine's own count of passes, which a restore takes back too.
    uint32_t passes_run() {
        bool running = emulation_running && !emulation_paused;
        if (running) halt_emulation_thread();
        uint32_t value = frame_counter;
        if (running) set_event(run_event);
        return value;
    }
    void let_it_run(int passes) {
        int until = headless.frames_presented() + passes;
        ASSERT_TRUE(wait_for([&] {
            advance_clock(milliseconds(20));
            return headless.frames_presented() >= until;
        }));
    }
    // Whether the thread sleeps towards a pass that is not yet due.
    static bool waits_for_its_next_pass() {
        EventState e = event_state(run_event);
        return e.sleepers == 1 && e.deadline > clock_now();
    }
    // Pictures shown while the clock moves on by `span`, in steps that each
    // wait until the thread sleeps towards its next pass. The count starts
    // once the thread has caught up with the clock: let_it_run moves the
    // clock without waiting, and on a loaded machine the passes still due
    // would otherwise be counted in the span.
    int pictures_in(milliseconds span) {
        EXPECT_TRUE(wait_for(waits_for_its_next_pass));
        int before = headless.frames_presented();
        for (milliseconds t{0}; t < span; t += milliseconds(5)) {
            advance_clock(milliseconds(5));
            EXPECT_TRUE(wait_for(waits_for_its_next_pass));
        }
        return headless.frames_presented() - before;
    }
    std::string last_note() { return headless.notes().empty() ? "" : headless.notes().back(); }

    fs::path home;
    Environment environment;
};

TEST_F(StateSlotsTest, SlotsAreSavedAndLoadedInTheDataFolderWithTheirNotes) {
    open_counting_and_run();
    key_down(function_key(2));
    EXPECT_EQ(last_note(), "State 0 saved");
    fs::path slot0 = home / "data" / "quillfrog" / "states" / (cartridge_file_stem(rom_path) + ".state0");
    EXPECT_EQ(state_slot_path(0), slot0.string());
    ASSERT_TRUE(fs::is_regular_file(slot0));
    std::vector<uint8_t> saved = [&] {
        std::ifstream in(slot0, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(saved.size(), state_size());

    key_down(function_key(7));
    EXPECT_EQ(last_note(), "Slot 1");
    key_down(function_key(4));
    EXPECT_EQ(last_note(), "No state in slot 1");
    key_down(function_key(6));
    EXPECT_EQ(last_note(), "Slot 0");

    let_it_run(5);
    uint16_t later = counter();
    key_down('P');   // so that no pass runs before the look at the machine
    key_down(function_key(4));
    EXPECT_EQ(last_note(), "State 0 loaded");
    EXPECT_TRUE(save_state() == saved) << "the machine is the saved one";
    EXPECT_NE(counter(), later);
    key_down('P');
    let_it_run(3);   // a clock taken back does not hold the game up

    // From the menu too, and round from 0 to 9 and back.
    command(command_previous_slot);
    EXPECT_EQ(last_note(), "Slot 9");
    command(command_next_slot);
    EXPECT_EQ(last_note(), "Slot 0");
    command(command_save_state);
    EXPECT_EQ(last_note(), "State 0 saved");
    command(command_load_state);
    EXPECT_EQ(last_note(), "State 0 loaded");
}

// Paused, a loaded state is on the screen at once; stopped, it is where
// Run ROM continues.
TEST_F(StateSlotsTest, LoadingWhilePausedShowsTheLoadedPicture) {
    open_counting_and_run();
    key_down('P');
    key_down(function_key(2));
    int frames = headless.frames_presented();
    key_down(function_key(4));
    EXPECT_EQ(last_note(), "State 0 loaded");
    EXPECT_EQ(headless.frames_presented(), frames + 1);

    key_down(key_list.c.code);   // stopped
    uint16_t saved = counter();
    low_memory[counter_address] ^= 0xFF;
    command(command_load_state);
    EXPECT_EQ(counter(), saved);
}

TEST_F(StateSlotsTest, DamagedOrForeignSlotFilesAreRefusedWithTheLoadersReason) {
    open_counting_and_run();
    fs::path slot = state_slot_path(0);
    fs::create_directories(slot.parent_path());
    std::vector<uint8_t> good;
    halt_emulation_thread();
    good = save_state();
    set_event(run_event);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string note;
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + 1000);
    std::vector<uint8_t> damaged = good;
    damaged[5000] ^= 1;
    const Case cases[] = {
        {"a text file", {'h', 'e', 'l', 'l', 'o'}, "State 0: not a snapshot (wrong magic)"},
        {"cut short", cut, "State 0: truncated (1000 of " + std::to_string(good.size()) + " bytes)"},
        {"a changed byte", damaged, "State 0: bad CRC (the file is damaged)"},
    };
    for (const Case& c : cases) {
        std::ofstream(slot, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        key_down(function_key(4));
        EXPECT_EQ(last_note(), c.note) << c.name;
    }
    let_it_run(3);   // the game goes on
}

// The slot file names the cartridge by title and hash: another image with
// the same title has other slots, and a title that is no plain file name
// still gives one.
TEST_F(StateSlotsTest, TwoCartridgesNeverShareASlot) {
    std::string first = write_cartridge(counting_loop());
    std::string second = write_cartridge({0x68, 0xFE});
    for (const std::string& path : {first, second}) {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(0x24);
        out.write("../A:B*GAME\x01", 12);
    }
    open(first);
    std::string first_slot = state_slot_path(3);
    command(command_save_state);
    EXPECT_EQ(last_note(), "State 0 saved");
    open(second);
    EXPECT_NE(state_slot_path(3), first_slot);
    EXPECT_EQ(fs::path(first_slot).parent_path(), home / "data" / "quillfrog" / "states");
    EXPECT_EQ(fs::path(first_slot).filename().string().substr(0, 12), "_._A_B_GAME-");
    command(command_load_state);
    EXPECT_EQ(last_note(), "No state in slot 0");
}

TEST_F(StateSlotsTest, DataFolderFollowsXdgDataHomeOrHome) {
    struct Case {
        const char* name;
        std::optional<std::string> data_home;
        std::string expected;
    };
    std::string h = home.string();
    const Case cases[] = {
        {"set", "/srv/games", "/srv/games/quillfrog"},
        {"unset", std::nullopt, h + "/.local/share/quillfrog"},
        {"empty", "", h + "/.local/share/quillfrog"},
        {"relative: ignored", "games", h + "/.local/share/quillfrog"},
    };
    for (const Case& c : cases) {
        Environment local;
        local.set("XDG_DATA_HOME", c.data_home ? &*c.data_home : nullptr);
        EXPECT_EQ(user_data_folder(), c.expected) << c.name;
    }
}

TEST_F(StateSlotsTest, NothingToSaveOrLoadWithoutACartridge) {
    EXPECT_FALSE(headless.command_enabled(command_save_state));
    EXPECT_FALSE(headless.command_enabled(command_load_state));
    key_down(function_key(2));
    key_down(function_key(4));
    EXPECT_TRUE(headless.notes().empty());
    EXPECT_FALSE(fs::exists(home / "data"));
}

// Held, Backspace takes the game back pass by pass at the pace it runs
// forward; let go, the game goes on from there.
TEST_F(StateSlotsTest, RewindGoesBackWhileHeldAndPlayResumesWhereItStopped) {
    open_counting_and_run();
    let_it_run(30);
    uint32_t before = passes_run();
    int forward = pictures_in(milliseconds(1000));
    before = passes_run();
    key_down(rewind_key);
    EXPECT_EQ(headless.status(), "<<");
    int backward = pictures_in(milliseconds(1000));
    EXPECT_NEAR(backward, forward, 2) << "back as fast as forward";
    EXPECT_GE(forward, 28) << "about 30 passes a second";
    uint32_t rewound = passes_run();
    EXPECT_NEAR(before - rewound, backward, 2) << "a pass back for each picture";
    let_it_run(5);
    EXPECT_LT(passes_run(), rewound) << "and keeps going back while held";

    key_up(rewind_key);
    EXPECT_EQ(headless.status(), "");
    uint32_t resumed = passes_run();
    let_it_run(5);
    EXPECT_GT(passes_run(), resumed) << "play goes on forward";

    // Back past the first recorded pass the picture stays, frames keep coming.
    key_down(rewind_key);
    let_it_run(80);
    uint32_t oldest = passes_run();
    let_it_run(3);
    EXPECT_EQ(passes_run(), oldest);
    key_up(rewind_key);
}


// Game saves of the full-hardware profile: the score a program keeps in its
// flash is in the data folder after a stop, comes back when the cartridge
// is opened again, and a damaged save is set aside with a note.
class FlashSavesTest : public StateSlotsTest {
protected:
    void SetUp() override {
        StateSlotsTest::SetUp();
        hardware_choice = HardwareProfile::full;
        rom = write_cartridge(asm900::score_keeper().bytes);
    }
    void TearDown() override {
        StateSlotsTest::TearDown();
        hardware_choice = HardwareProfile::design;
    }
    // Opens the cartridge, runs it a few passes and stops: the score it wrote.
    uint8_t play_once() {
        open(rom);
        EXPECT_TRUE(rom_loaded);
        return play_on();
    }
    uint8_t play_on() {
        command(command_run_rom);
        run_until_presented(headless.frames_presented() + 3);
        key_down(key_list.c.code);   // stopped
        return low_memory[asm900::score_copy_address];
    }
    fs::path save_file() { return flash_save_path(); }

    std::string rom;
};

TEST_F(FlashSavesTest, ScoreSurvivesAReopenAndTheImageStaysAsItWas) {
    std::ifstream in(rom, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(play_once(), 1);
    ASSERT_TRUE(fs::exists(save_file())) << "written at the stop";
    EXPECT_EQ(save_file().parent_path(), home / "data" / "quillfrog" / "saves");
    EXPECT_EQ(play_once(), 2) << "the save was replayed at the new start";
    command(command_reset);
    EXPECT_EQ(play_on(), 3) << "a reset keeps what the game wrote";
    EXPECT_EQ(play_once(), 4) << "and the stop wrote it to the save";
    std::ifstream again(rom, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), image);
}

TEST_F(FlashSavesTest, WrittenAMomentAfterTheGameSavesWhileItRuns) {
    open(rom);
    command(command_run_rom);
    // The clock moves only while the thread sleeps, so that a slow build
    // does not see more than these 100 ms go by.
    pass_start_pause();
    EXPECT_GT(pictures_in(milliseconds(100)), 0);
    EXPECT_FALSE(fs::exists(save_file())) << "not at once";
    let_it_run(40);   // more than a second of play
    EXPECT_TRUE(fs::exists(save_file())) << "written while the game runs, before any stop";
}

TEST_F(FlashSavesTest, DamagedSaveIsSetAsideAndTheGameStartsWithoutIt) {
    open(rom);
    fs::create_directories(save_file().parent_path());
    std::ofstream(save_file()) << "scribbled over";
    EXPECT_EQ(play_once(), 1) << "started from the image";
    EXPECT_TRUE(fs::exists(save_file().string() + ".bad"));
    bool noted = false;
    for (const std::string& note : headless.notes())
        noted = noted || note.find("not a quillfrog flash save") != std::string::npos;
    EXPECT_TRUE(noted);
}

TEST_F(FlashSavesTest, TheDefaultModelKeepsNoSaves) {
    hardware_choice = HardwareProfile::design;
    play_once();
    EXPECT_FALSE(fs::exists(save_file().parent_path()));
}

}  // namespace
