// Snapshots: round trips through bytes and files, the register maps after a
// restore, every reason a snapshot is refused (with the machine left as it
// was), and random and mutated snapshots that must never crash the loader.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "cart/cart.h"
#include "cpu/cpu.h"
#include "input/input.h"
#include "snapshot/snapshot.h"
#include "tests/snapshot/counting_machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace fs = std::filesystem;
using Snapshot = std::vector<uint8_t>;

namespace {

uint32_t get32(const Snapshot& s, size_t at) {
    return s[at] | s[at + 1] << 8 | s[at + 2] << 16 | uint32_t(s[at + 3]) << 24;
}
void put32(Snapshot& s, size_t at, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where the fields of the container are, so that a test can change one.
constexpr size_t version_at = 8;
constexpr size_t length_at = 12;
constexpr size_t cart_size_at = 16;
constexpr size_t cart_hash_at = 20;
constexpr size_t first_section_at = 28;

// Writes a correct CRC and total length after a change, so that the checks
// behind the CRC are reached.
void seal(Snapshot& s) {
    if (s.size() < first_section_at + 4) return;
    put32(s, length_at, static_cast<uint32_t>(s.size()));
    put32(s, s.size() - 4, static_cast<uint32_t>(crc32(crc32(0, Z_NULL, 0), s.data(), uInt(s.size() - 4))));
}

struct Section {
    std::string tag;
    Snapshot payload;
};

// The sections of a well-formed snapshot, and the snapshot made from them
// again with the header of `like`.
std::vector<Section> sections_of(const Snapshot& s) {
    std::vector<Section> out;
    for (size_t at = first_section_at; at + 4 < s.size();) {
        uint32_t n = get32(s, at + 4);
        out.push_back({std::string(s.begin() + at, s.begin() + at + 4),
                       Snapshot(s.begin() + at + 8, s.begin() + at + 8 + n)});
        at += 8 + n;
    }
    return out;
}

Snapshot assemble(const Snapshot& like, const std::vector<Section>& sections) {
    Snapshot s(like.begin(), like.begin() + first_section_at);
    for (const Section& section : sections) {
        s.insert(s.end(), section.tag.begin(), section.tag.end());
        s.resize(s.size() + 4);
        put32(s, s.size() - 4, static_cast<uint32_t>(section.payload.size()));
        s.insert(s.end(), section.payload.begin(), section.payload.end());
    }
    s.resize(s.size() + 4);
    seal(s);
    return s;
}

Section* find(std::vector<Section>& sections, const std::string& tag) {
    for (Section& s : sections)
        if (s.tag == tag) return &s;
    return nullptr;
}

class SnapshotTest : public CountingMachineTest {
protected:
    // A moment in the middle of the program's life, with the gate open.
    Snapshot running_snapshot() {
        run_passes(5);
        return save_state();
    }
};

TEST_F(SnapshotTest, RestoreGivesBackTheMachineAndItsPicture) {
    Snapshot saved = running_snapshot();
    std::vector<uint8_t> picture(rgb_frame, rgb_frame + rgb_frame_size);
    uint8_t counted = low_memory[0x4020];
    ASSERT_EQ(saved.size(), state_size());

    run_passes(7);
    ASSERT_NE(low_memory[0x4020], counted) << "the fixture should change the machine";
    std::string reason;
    ASSERT_TRUE(load_state(saved, reason)) << reason;
    EXPECT_EQ(save_state(), saved) << "every record back as it was";
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), rgb_frame)) << "the picture is rebuilt at once";

    // And the machine goes on as it did the first time.
    run_passes(3);
    Snapshot first_run = save_state();
    ASSERT_TRUE(load_state(saved, reason)) << reason;
    run_passes(3);
    EXPECT_EQ(save_state(), first_run);
}

// The register maps point into the register file: a restore that kept the
// maps of the bank before would write the next register to the wrong bank.
TEST_F(SnapshotTest, RestoreRebuildsTheRegisterMapsOfTheSavedBank) {
    step(4);   // LDF 2, EI 0, LD XIX, LD A,0x11: next comes LD A,0x55
    ASSERT_EQ(cpu.rfp, 2);
    Snapshot saved = save_state();

    cpu.rfp = 0;
    cpu.sr = static_cast<uint16_t>(cpu.sr & ~0x0700);
    rebuild_bank_maps();
    uint32_t bank0 = cpu.xwa[0];
    std::string reason;
    ASSERT_TRUE(load_state(saved, reason)) << reason;
    step(1);
    EXPECT_EQ(cpu.xwa[2] & 0xFF, 0x55u);
    EXPECT_EQ(cpu.xwa[0], bank0);
}

TEST_F(SnapshotTest, FileRoundTripAndWritesThatFailLeaveWhatWasThere) {
    Snapshot saved = running_snapshot();
    std::string error;
    fs::path file = dir / "state 1.qfs";
    ASSERT_TRUE(save_state_file(file.string(), error)) << error;
    run_passes(2);
    ASSERT_TRUE(load_state_file(file.string(), error)) << error;
    EXPECT_EQ(save_state(), saved);

    // Over a folder, into a missing folder: refused, named, nothing left behind.
    fs::create_directory(dir / "folder");
    for (fs::path target : {dir / "folder", dir / "missing" / "state.qfs"}) {
        error.clear();
        EXPECT_FALSE(save_state_file(target.string(), error)) << target;
        EXPECT_EQ(error.rfind(target.string() + ": cannot write", 0), 0u) << error;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"counting.ngc", "folder", "state 1.qfs"}))
        << "no temporary file stays behind";
}

struct Refusal {
    const char* name;
    std::function<void(Snapshot&)> damage;
    std::string reason;   // part of the message
};

TEST_F(SnapshotTest, EveryDamageIsRefusedWithItsReasonAndChangesNothing) {
    Snapshot good = running_snapshot();
    auto resection = [&good](std::function<void(std::vector<Section>&)> change) {
        return [&good, change](Snapshot& s) {
            std::vector<Section> sections = sections_of(good);
            change(sections);
            s = assemble(good, sections);
        };
    };
    const Refusal cases[] = {
        {"empty", [](Snapshot& s) { s.clear(); }, "truncated (0 bytes)"},
        {"part of the magic", [](Snapshot& s) { s.resize(5); }, "truncated (5 bytes)"},
        {"other magic", [](Snapshot& s) { s[1] = 'X'; }, "not a snapshot (wrong magic)"},
        {"a picture", [](Snapshot& s) { s = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}; },
         "not a snapshot (wrong magic)"},
        {"header only", [](Snapshot& s) { s.resize(20); }, "truncated (20 bytes)"},
        {"later version", [](Snapshot& s) { put32(s, version_at, 2); seal(s); },
         "unknown format version 2 (this build reads version 1)"},
        {"cut short", [](Snapshot& s) { s.resize(s.size() - 1000); }, "truncated (" },
        {"longer than written", [](Snapshot& s) { s.push_back(0); }, "wrong length"},
        {"one byte changed", [](Snapshot& s) { s[s.size() / 2] ^= 0x40; }, "bad CRC (the file is damaged)"},
        {"CRC changed", [](Snapshot& s) { s.back() ^= 1; }, "bad CRC"},
        {"other cartridge", [](Snapshot& s) { s[cart_hash_at + 7] ^= 0x80; seal(s); },
         "made for another cartridge"},
        {"other cartridge size", [](Snapshot& s) { put32(s, cart_size_at, 0x200000); seal(s); },
         "made for another cartridge (size 2097152"},
        {"section short by a byte", resection([](auto& v) { find(v, "RAM ")->payload.pop_back(); }),
         "section RAM has 262143 bytes, expected 262144"},
        {"section longer", resection([](auto& v) { find(v, "CLCK")->payload.push_back(0); }),
         "section CLCK has 9 bytes, expected 8"},
        {"section missing", resection([](auto& v) { std::erase_if(v, [](auto& s) { return s.tag == "DECO"; }); }),
         "no DECO section"},
        {"section twice", resection([](auto& v) { v.push_back(*find(v, "MODE")); }), "section MODE appears twice"},
        {"section runs past the end", [](Snapshot& s) { put32(s, first_section_at + 4, 1000000); seal(s); },
         "truncated section at byte 28"},
        {"half a section header", resection([](auto& v) { v.push_back({"XY", {}}); }),
         "truncated section header"},
        {"bank other than SR's", resection([](auto& v) { find(v, "CPU ")->payload[87] = 1; }),
         "section CPU: register bank does not match SR"},
        {"bank beyond the fourth in both", resection([](auto& v) {
             Snapshot& regs = find(v, "CPU ")->payload;
             regs[85] = static_cast<uint8_t>((regs[85] & ~7) | 5);
             regs[87] = 5;
         }),
         "register bank does not match SR"},
        {"mask other than SR's", resection([](auto& v) { find(v, "CPU ")->payload[86] ^= 1; }),
         "interrupt mask does not match SR"},
        {"gate neither", resection([](auto& v) { find(v, "CPU ")->payload[88] = 2; }),
         "interrupt gate is neither open nor closed"},
    };
    run_passes(1);   // the machine now differs from `good`
    Snapshot before = save_state();
    std::vector<uint8_t> picture(rgb_frame, rgb_frame + rgb_frame_size);
    for (const Refusal& c : cases) {
        Snapshot bad = good;
        c.damage(bad);
        std::string reason;
        EXPECT_FALSE(load_state(bad, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;

        fs::path file = write("bad.qfs", bad);
        std::string error;
        EXPECT_FALSE(load_state_file(file.string(), error)) << c.name;
        EXPECT_EQ(error, file.string() + ": " + reason) << c.name;

        EXPECT_EQ(save_state(), before) << c.name << ": the machine changed";
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), rgb_frame)) << c.name << ": the picture changed";
    }

    std::string error;
    EXPECT_FALSE(load_state_file((dir / "absent.qfs").string(), error));
    EXPECT_EQ(error, (dir / "absent.qfs").string() + ": cannot open: No such file or directory");
    EXPECT_FALSE(load_state_file(dir.string(), error));
    EXPECT_EQ(error, dir.string() + ": cannot read: is a folder");
}

// A later version may add sections and put them in any order: this build
// reads what it knows and passes over the rest.
TEST_F(SnapshotTest, UnknownSectionsAreSkippedAndOrderDoesNotMatter) {
    Snapshot good = running_snapshot();
    std::vector<Section> sections = sections_of(good);
    std::reverse(sections.begin(), sections.end());
    sections.insert(sections.begin() + 2, {"LATR", Snapshot(300, 0xEE)});
    sections.push_back({"NONE", {}});
    run_passes(2);
    std::string reason;
    ASSERT_TRUE(load_state(assemble(good, sections), reason)) << reason;
    EXPECT_EQ(save_state(), good);
}

// The format is the file's: field by field, little-endian, the same length
// for every snapshot of a cartridge whatever the machine holds.
TEST_F(SnapshotTest, LayoutIsLittleEndianWithFixedSize) {
    Snapshot s = running_snapshot();
    EXPECT_EQ(std::string(s.begin(), s.begin() + 8), std::string("QFSTATE\x1A", 8));
    EXPECT_EQ(get32(s, version_at), 1u);
    EXPECT_EQ(get32(s, length_at), s.size());
    EXPECT_EQ(get32(s, cart_size_at), 0x1000u);
    uint64_t hash = get32(s, cart_hash_at) | uint64_t{get32(s, cart_hash_at + 4)} << 32;
    EXPECT_EQ(hash, cartridge_hash);

    std::vector<Section> sections = sections_of(s);
    std::vector<std::string> tags;
    for (const Section& section : sections) tags.push_back(section.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"CPU ", "DECO", "CLCK", "MODE", "RAM ", "PICT", "PRIO", "HARD", "FLSH", "SND "}));
    const Snapshot& regs = find(sections, "CPU ")->payload;
    EXPECT_EQ(get32(regs, 4 * (4 * 2 + 0)), cpu.xwa[2]) << "bank 2's XWA after banks 0 and 1";
    EXPECT_EQ(get32(regs, 64), 0x4000u) << "XIX";
    EXPECT_EQ(get32(regs, 80), cpu.pc);
    EXPECT_EQ(regs[84] | regs[85] << 8, cpu.sr);
    EXPECT_EQ(get32(find(sections, "CLCK")->payload, 0), tick_counter);
    EXPECT_EQ(get32(find(sections, "CLCK")->payload, 4), frame_counter);
    EXPECT_EQ(find(sections, "RAM ")->payload[0x4010], low_memory[0x4010]);

    std::fill_n(low_memory, low_memory_size, 0xA5);
    cpu.pc = 0xFFFFFF;
    EXPECT_EQ(save_state().size(), s.size());
}

// A loader that trusts a length, a tag or a register field reads outside
// the file or an array; under the sanitizers these inputs show it. Each
// mutated snapshot is sealed with a correct CRC half of the time, so the
// checks behind it are reached; whatever the loader says, a refusal leaves
// the machine as it was and an accepted snapshot runs.
TEST_F(SnapshotTest, RandomAndMutatedSnapshotsNeverCrashTheLoader) {
    Snapshot good = running_snapshot();
    std::mt19937 random(13);
    auto below = [&random](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // The header, each section header and the CPU payload are where a
    // mistake would hurt; the rest is bytes.
    std::vector<size_t> hot;
    for (size_t i = 0; i < first_section_at; ++i) hot.push_back(i);
    for (size_t at = first_section_at; at + 4 < good.size(); at += 8 + get32(good, at + 4))
        for (size_t i = 0; i < 8; ++i) hot.push_back(at + i);
    for (size_t i = 0; i < 90; ++i) hot.push_back(first_section_at + 8 + i);

    Snapshot before = save_state();
    unsigned accepted = 0;
    for (unsigned round = 0; round < 600; ++round) {
        Snapshot s;
        switch (round % 4) {
        case 0:   // noise, sometimes behind a good magic and version
            s.resize(below(200));
            for (uint8_t& b : s) b = static_cast<uint8_t>(random());
            if (round % 8 == 0 && s.size() >= 12) std::copy_n(good.begin(), 12, s.begin());
            break;
        case 1:   // a few bytes where the structure is
            s = good;
            for (unsigned n = 1 + below(4); n > 0; --n) s[hot[below(hot.size())]] = static_cast<uint8_t>(random());
            break;
        case 2:   // a length field set to something else
            s = good;
            put32(s, hot[below(hot.size())] & ~size_t{3}, static_cast<uint32_t>(random()) >> below(32));
            break;
        default:  // cut or grown anywhere
            s = good;
            s.resize(below(good.size() + 64), 0x5A);
            break;
        }
        if (random() % 2) seal(s);

        std::string reason;
        if (load_state(s, reason)) {
            ++accepted;
            run_passes(1);
            std::string again;
            ASSERT_TRUE(load_state(before, again)) << again;
        } else {
            ASSERT_FALSE(reason.empty()) << "round " << round;
            ASSERT_EQ(save_state(), before) << "round " << round << ": " << reason;
        }
    }
    EXPECT_GT(accepted, 0u) << "some mutations only change register values";
}

}  // namespace
