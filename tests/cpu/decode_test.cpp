// The instruction cycle: the operand address each addressing form computes,
// where it leaves PC for the executor, the register references of the
// register forms, the reports for bytes and codes without meaning, and the
// re-execution of a reported instruction.
//
// Operation byte 01 has no operation in any group, so every group reports
// it with "NOT EMULATED = fb 01" and the PC it was entered with: that shows
// where the dispatcher left PC, and decode.effective_address shows the
// operand address, without depending on any group's operations.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"
#include "timing/timing.h"

using namespace asm900;

namespace {

constexpr uint32_t org = 0x200040;
constexpr uint8_t unused_op = 0x01;

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

std::string op_report(uint32_t pc, uint8_t first, uint8_t op) {
    char text[64];
    std::snprintf(text, sizeof text, "> PC=%06X | NOT EMULATED = %02X %02X", pc, first, op);
    return text;
}

std::string first_byte_report(uint32_t pc, uint8_t first) {
    char text[64];
    std::snprintf(text, sizeof text, "> PC=%06X | NOT EMULATED = %02X", pc, first);
    return text;
}

uint8_t* byte_of(uint32_t& r, unsigned j) { return reinterpret_cast<uint8_t*>(&r) + j; }

// Selects a bank the way a bank instruction does.
void use_bank(unsigned b) {
    cpu.rfp = static_cast<uint8_t>(b);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~0x0700) | (b << 8));
    rebuild_bank_maps();
}

bool same_registers(const CpuState& a, const CpuState& b) {
    for (unsigned i = 0; i < 4; ++i)
        if (a.xwa[i] != b.xwa[i] || a.xbc[i] != b.xbc[i] || a.xde[i] != b.xde[i] || a.xhl[i] != b.xhl[i])
            return false;
    return a.xix == b.xix && a.xiy == b.xiy && a.xiz == b.xiz && a.xsp == b.xsp && a.pc == b.pc &&
           a.sr == b.sr && a.iff == b.iff && a.rfp == b.rfp && a.interrupts_enabled == b.interrupts_enabled;
}

// Distinct values in every register, so that a wrong register shows.
void fill_registers() {
    for (unsigned b = 0; b < 4; ++b) {
        cpu.xwa[b] = 0x10000000u * (b + 1) + 0x0A0A0A;
        cpu.xbc[b] = 0x10000000u * (b + 1) + 0x0B0B0B;
        cpu.xde[b] = 0x10000000u * (b + 1) + 0x0D0D0D;
        cpu.xhl[b] = 0x10000000u * (b + 1) + 0x010101;
    }
    cpu.xix = 0x00006000;
    cpu.xiy = 0x00007000;
    cpu.xiz = 0x00008000;
}

class DecodeTest : public MachineTest {
protected:
    void run(const Bytes& bytes, const std::function<void()>& setup = {}, uint32_t at = org) {
        Program p(at);
        p << bytes;
        load(p);
        if (setup) setup();
        step();
    }
};

// Where an instruction of `length` bytes is placed: in the middle of a bus
// page, and split by the end of a page after each of its bytes, in the
// cartridge and in RAM. The forms read the bytes after the first through
// the page of the first byte when they all lie in it and else one by one;
// either way they are the same bytes.
std::vector<uint32_t> placements(size_t length) {
    std::vector<uint32_t> at = {org};
    for (uint32_t page_end : {0x200100u, 0x5100u})
        for (uint32_t before = 1; before < length; ++before) at.push_back(page_end - before);
    return at;
}

std::string placed(uint32_t at) {
    char text[32];
    std::snprintf(text, sizeof text, ", at %06X", at);
    return text;
}

// --------------------------------------------------------- memory forms

struct ModeCase {
    const char* name;
    std::function<void()> setup;
    uint8_t first;          // first byte in the byte source group (80-8F, C0-C5)
    Bytes addressing;       // the bytes between the first byte and the operation byte
    uint32_t address;       // expected effective address (after a (-R) step)
    uint32_t* stepped;      // register a (-R)/(R+) form steps, or null
    uint32_t stepped_value;
};

std::vector<ModeCase> mode_cases() {
    return {
        {"(XDE)", [] { cpu.xde[0] = 0x1234; }, 0x82, {}, 0x1234, nullptr, 0},
        {"(XSP)", [] { cpu.xsp = 0x6BF0; }, 0x87, {}, 0x6BF0, nullptr, 0},
        {"(XWA) of the current bank", [] { use_bank(2); cpu.xwa[2] = 0x4000; }, 0x80, {}, 0x4000, nullptr, 0},
        {"(R) unmasked 32 bits", [] { cpu.xix = 0x12345678; }, 0x84, {}, 0x12345678, nullptr, 0},
        {"(XIX+d8) negative", [] { cpu.xix = 0x1000; }, 0x8C, {0xFE}, 0x0FFE, nullptr, 0},
        {"(XIY+d8) positive", [] { cpu.xiy = 0x1000; }, 0x8D, {0x7F}, 0x107F, nullptr, 0},
        {"(XHL+d8) wraps at 32 bits", [] { cpu.xhl[0] = 0xFFFFFFF0; }, 0x8B, {0x20}, 0x10, nullptr, 0},
        {"(n) zero-extended", {}, 0xC0, {0xFF}, 0xFF, nullptr, 0},
        {"(nn)", {}, 0xC1, {0x34, 0x12}, 0x1234, nullptr, 0},
        {"(nnn)", {}, 0xC2, {0x56, 0x34, 0x12}, 0x123456, nullptr, 0},
        {"(r32) XDE", [] { cpu.xde[0] = 0x2222; }, 0xC3, {0xE8}, 0x2222, nullptr, 0},
        {"(r32) of bank 1 by code", [] { cpu.xbc[1] = 0x3333; }, 0xC3, {0x14}, 0x3333, nullptr, 0},
        {"(r32) previous bank", [] { cpu.xhl[3] = 0x4444; }, 0xC3, {0xDC}, 0x4444, nullptr, 0},
        {"(r32+d16) XIX+0x10", [] { cpu.xix = 0x6000; }, 0xC3, {0xF1, 0x10, 0x00}, 0x6010, nullptr, 0},
        {"(r32+d16) negative", [] { cpu.xiy = 0x9000; }, 0xC3, {0xF5, 0x00, 0x80}, 0x1000, nullptr, 0},
        {"(r32+r8) XWA+B negative",
         [] { cpu.xwa[0] = 0x5000; cpu.xbc[0] = 0x0000E500; }, 0xC3, {0x03, 0xE0, 0xE5}, 0x5000 - 0x1B, nullptr, 0},
        {"(r32+r8) positive", [] { cpu.xix = 0x5000; cpu.xde[0] = 0x7F; }, 0xC3, {0x03, 0xF0, 0xE8}, 0x507F, nullptr, 0},
        {"(r32+r16) XIX+QWA negative",
         [] { cpu.xix = 0x5000; cpu.xwa[0] = 0xFFFE1234; }, 0xC3, {0x07, 0xF0, 0xE2}, 0x4FFE, nullptr, 0},
        {"(r32+r16) positive", [] { cpu.xiz = 0x100; cpu.xbc[0] = 0x7000; }, 0xC3, {0x07, 0xF8, 0xE4}, 0x7100, nullptr, 0},
        {"(r32+r16) for any m with low bits 3", [] { cpu.xde[0] = 0x100; cpu.xhl[0] = 0x20; }, 0xC3,
         {0x0B, 0xE8, 0xEC}, 0x120, nullptr, 0},
        {"C3 13 is (r32+r16)", [] { cpu.xix = 0x200; cpu.xiy = 0x30; }, 0xC3, {0x13, 0xF0, 0xF4}, 0x230, nullptr, 0},
        {"(-XIX) step 1", [] { cpu.xix = 0x6000; }, 0xC4, {0xF0}, 0x5FFF, &cpu.xix, 0x5FFF},
        {"(-XIX) step 2", [] { cpu.xix = 0x6000; }, 0xC4, {0xF1}, 0x5FFE, &cpu.xix, 0x5FFE},
        {"(-XIX) step 4", [] { cpu.xix = 0x6000; }, 0xC4, {0xF2}, 0x5FFC, &cpu.xix, 0x5FFC},
        {"(-XIX) undefined size steps 8", [] { cpu.xix = 0x6000; }, 0xC4, {0xF3}, 0x5FF8, &cpu.xix, 0x5FF8},
        {"(XDE+) step 1", [] { cpu.xde[0] = 0x6000; }, 0xC5, {0xE8}, 0x6000, &cpu.xde[0], 0x6001},
        {"(XIX+) step 2", [] { cpu.xix = 0x6000; }, 0xC5, {0xF1}, 0x6000, &cpu.xix, 0x6002},
        {"(XIX+) step 4", [] { cpu.xix = 0x6000; }, 0xC5, {0xF2}, 0x6000, &cpu.xix, 0x6004},
        {"(XIX+) undefined size steps 8", [] { cpu.xix = 0x6000; }, 0xC5, {0xF3}, 0x6000, &cpu.xix, 0x6008},
        {"(XSP+) step 4", [] { cpu.xsp = 0x6C00; }, 0xC5, {0xFE}, 0x6C00, &cpu.xsp, 0x6C04},
    };
}

// The same rows hold in every memory group: the group only adds 0x10, 0x20
// or 0x30 to the first byte.
TEST_F(DecodeTest, MemoryFormsComputeTheAddressAndLeavePcOnTheOperationByte) {
    for (const ModeCase& c : mode_cases()) {
        for (uint8_t group : {0x00, 0x10, 0x20, 0x30}) {
            uint8_t first = static_cast<uint8_t>(c.first + group);
            // F3 13 is the PC-relative form instead (its own test).
            if (first == 0xF3 && c.addressing[0] == 0x13) continue;
            Bytes bytes = cat({{first}, c.addressing, {unused_op}});
            for (uint32_t at : placements(bytes.size())) {
                SCOPED_TRACE(std::string(c.name) + ", first byte " + hex(first) + placed(at));
                run(bytes, [&] {
                    fill_registers();
                    if (c.setup) c.setup();
                }, at);
                uint32_t op_address = at + 1 + static_cast<uint32_t>(c.addressing.size());
                EXPECT_EQ(status(), op_report(op_address, first, unused_op));
                EXPECT_EQ(decode.effective_address, c.address);
                EXPECT_EQ(cpu.pc, at);
                if (c.stepped) {
                    EXPECT_EQ(*c.stepped, c.stepped_value);
                }
            }
        }
    }
}

// The displacement counts from the byte after it, wherever the page ends.
TEST_F(DecodeTest, PcRelativeFormOnlyForTheDestinationGroup) {
    for (uint32_t at : placements(5)) {
        run(cat({{0xF3, 0x13, 0xFE, 0xFF}, {unused_op}}), {}, at);
        EXPECT_EQ(status(), op_report(at + 4, 0xF3, unused_op)) << placed(at);
        EXPECT_EQ(decode.effective_address, at + 2) << placed(at);

        run(cat({{0xF3, 0x13, 0x00, 0x01}, {unused_op}}), {}, at);
        EXPECT_EQ(decode.effective_address, at + 4 + 0x100) << placed(at);
    }
}

TEST_F(DecodeTest, StepsAreClearedAtEveryInstruction) {
    run(cat({{0xC5, 0xF2}, {unused_op}}), [] { cpu.xix = 0x6000; });
    ASSERT_EQ(decode.postinc_step, 4u);
    Program p;
    p << cat({{0xC1, 0x00, 0x10}, {unused_op}});
    load(p);
    cpu.xix = 0x6000;
    step();
    EXPECT_EQ(decode.predec_step, 0u);
    EXPECT_EQ(decode.postinc_step, 0u);
    EXPECT_EQ(cpu.xix, 0x6000u);
}

// ------------------------------------------------------- register forms

struct RegisterCase {
    const char* name;
    Bytes prefix;                        // first byte and code byte
    std::function<uint8_t*()> expected;  // the register the reference names
    unsigned size;                       // 1 reg8_ref, 2 reg16_ref, 4 reg32_ref
};

TEST_F(DecodeTest, RegisterFormsResolveTheRegister) {
    const std::vector<RegisterCase> cases = {
        {"C7 E5 is B", {0xC7, 0xE5}, [] { return byte_of(cpu.xbc[cpu.rfp], 1); }, 1},
        {"C7 D1 is W of the previous bank", {0xC7, 0xD1}, [] { return byte_of(cpu.xwa[(cpu.rfp + 3) % 4], 1); }, 1},
        {"C7 0D is RH0", {0xC7, 0x0D}, [] { return byte_of(cpu.xhl[0], 1); }, 1},
        {"C7 FF is QSPH", {0xC7, 0xFF}, [] { return byte_of(cpu.xsp, 3); }, 1},
        {"C8 is W", {0xC8}, [] { return byte_of(cpu.xwa[cpu.rfp], 1); }, 1},
        {"C9 is A", {0xC9}, [] { return byte_of(cpu.xwa[cpu.rfp], 0); }, 1},
        {"CA is B", {0xCA}, [] { return byte_of(cpu.xbc[cpu.rfp], 1); }, 1},
        {"CF is L", {0xCF}, [] { return byte_of(cpu.xhl[cpu.rfp], 0); }, 1},
        {"D7 E2 is QWA", {0xD7, 0xE2}, [] { return byte_of(cpu.xwa[cpu.rfp], 2); }, 2},
        {"D7 E3 ignores bit 0", {0xD7, 0xE3}, [] { return byte_of(cpu.xwa[cpu.rfp], 2); }, 2},
        {"D7 FC is SP", {0xD7, 0xFC}, [] { return byte_of(cpu.xsp, 0); }, 2},
        {"D7 FE is QSP", {0xD7, 0xFE}, [] { return byte_of(cpu.xsp, 2); }, 2},
        {"D7 3E is QHL3", {0xD7, 0x3E}, [] { return byte_of(cpu.xhl[3], 2); }, 2},
        {"DB is HL", {0xDB}, [] { return byte_of(cpu.xhl[cpu.rfp], 0); }, 2},
        {"DF is SP", {0xDF}, [] { return byte_of(cpu.xsp, 0); }, 2},
        {"E7 F4 is XIY", {0xE7, 0xF4}, [] { return byte_of(cpu.xiy, 0); }, 4},
        {"E7 F7 ignores bits 0-1", {0xE7, 0xF7}, [] { return byte_of(cpu.xiy, 0); }, 4},
        {"E7 EC is XHL", {0xE7, 0xEC}, [] { return byte_of(cpu.xhl[cpu.rfp], 0); }, 4},
        {"E7 20 is XWA2", {0xE7, 0x20}, [] { return byte_of(cpu.xwa[2], 0); }, 4},
        {"EE is XIZ", {0xEE}, [] { return byte_of(cpu.xiz, 0); }, 4},
        {"EF is XSP", {0xEF}, [] { return byte_of(cpu.xsp, 0); }, 4},
        {"E9 is XBC", {0xE9}, [] { return byte_of(cpu.xbc[cpu.rfp], 0); }, 4},
    };
    for (const RegisterCase& c : cases) {
        Bytes bytes = cat({c.prefix, {unused_op}});
        for (unsigned bank : {1u, 0u}) {
            for (uint32_t at : placements(bytes.size())) {
                SCOPED_TRACE(std::string(c.name) + ", bank " + std::to_string(bank) + placed(at));
                run(bytes, [&] { use_bank(bank); }, at);
                uint8_t first = c.prefix[0];
                EXPECT_EQ(status(), op_report(at + static_cast<uint32_t>(c.prefix.size()), first, unused_op));
                uint8_t* got = c.size == 1   ? decode.reg8_ref
                               : c.size == 2 ? decode.reg16_ref
                                             : reinterpret_cast<uint8_t*>(decode.reg32_ref);
                EXPECT_EQ(got, c.expected());
                if (first == 0xC7) {
                    EXPECT_EQ(decode.ext_code, c.prefix[1]);
                }
            }
        }
    }
}

// The bytes after the operation byte of the register forms, the longest of
// each size and an arithmetic row: the same wherever the instruction lies,
// in the middle of a page or split by a page end after any byte, and cut
// off by the end of RAM after any byte past the operation byte, where the
// bytes beyond read as 0 with a fault.
struct ImmediateCase {
    const char* name;
    Bytes bytes;
    std::function<uint32_t()> result;
    uint32_t expected;   // with all the bytes of the instruction
    uint32_t jump = 0;   // added to PC past the instruction by a taken DJNZ
};

TEST_F(DecodeTest, RegisterFormsReadTheBytesAfterTheOperationByte) {
    const std::vector<ImmediateCase> cases = {
        {"LD A,0x5A", {0xC9, 0x03, 0x5A}, [] { return cpu.xwa[0] & 0xFF; }, 0x5A},
        {"LD WA,0x1234", {0xD8, 0x03, 0x34, 0x12}, [] { return cpu.xwa[0] & 0xFFFF; }, 0x1234},
        {"LD XWA,0x12345678", {0xE8, 0x03, 0x78, 0x56, 0x34, 0x12}, [] { return cpu.xwa[0]; }, 0x12345678},
        {"ADD XIX,0x00108800", {0xEC, 0xC8, 0x00, 0x88, 0x10, 0x00}, [] { return cpu.xix; }, 0x0010E800},
        {"SLA 2,WA", {0xD8, 0xEC, 0x02}, [] { return cpu.xwa[0] & 0xFFFF; }, 0x2828},
        {"DJNZ B,+5", {0xCA, 0x1C, 0x05}, [] { return cpu.xbc[0] & 0xFFFF; }, 0x0A0B, 5},
        {"DJNZ BC,-3", {0xD9, 0x1C, 0xFD}, [] { return cpu.xbc[0] & 0xFFFF; }, 0x0B0A, 0xFFFFFFFD},
    };
    for (const ImmediateCase& c : cases) {
        uint32_t length = static_cast<uint32_t>(c.bytes.size());
        for (uint32_t at : placements(length)) {
            SCOPED_TRACE(std::string(c.name) + placed(at));
            run(c.bytes, fill_registers, at);
            EXPECT_EQ(status(), "");
            EXPECT_EQ(c.result(), c.expected);
            EXPECT_EQ(cpu.pc, at + length + c.jump);
        }
        for (uint32_t kept = 0; kept + 2 < length; ++kept) {
            uint32_t at = low_memory_size - 2 - kept;
            SCOPED_TRACE(std::string(c.name) + placed(at));
            Bytes cut(c.bytes.begin(), c.bytes.begin() + 2 + kept);
            Bytes without = c.bytes;
            std::fill(without.begin() + 2 + kept, without.end(), 0);
            // The same instruction with the bytes beyond the end as 0s.
            run(without, fill_registers, org);
            uint32_t expected = c.result();
            run(cut, fill_registers, at);
            EXPECT_EQ(status(), "FATAL READ MEMORY");
            EXPECT_EQ(c.result(), expected);
            EXPECT_EQ(cpu.pc, at + length);
        }
    }
}

// -------------------------------------------------------------- reports

// A report leaves everything as it was apart from the closed gate and the
// message, and the next call runs the same instruction again.
class ReportTest : public DecodeTest {
protected:
    void expect_reported(const Bytes& bytes, const std::string& message) {
        Program p;
        p << bytes;
        load(p);
        fill_registers();
        cpu.xix = 0x6000;
        cpu.interrupts_enabled = true;
        CpuState before = cpu;
        before.interrupts_enabled = false;
        std::vector<uint8_t> memory(low_memory, low_memory + low_memory_size);
        uint32_t ticks = tick_counter;
        for (int pass = 0; pass < 2; ++pass) {
            step();
            EXPECT_EQ(status(), message) << "pass " << pass;
            EXPECT_TRUE(same_registers(cpu, before)) << "pass " << pass;
        }
        EXPECT_EQ(tick_counter - ticks, 2u) << "one clock tick per call";
        // The clock's own raster and sound counters are its business.
        low_memory[raster_register] = memory[raster_register];
        low_memory[video_status_register] = memory[video_status_register];
        low_memory[sound_counter_a] = memory[sound_counter_a];
        low_memory[sound_counter_b] = memory[sound_counter_b];
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), low_memory)) << "memory changed";
    }
};

TEST_F(ReportTest, FirstBytesWithoutMeaning) {
    const uint8_t bytes[] = {0x01, 0x04, 0x05, 0x16, 0x1F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56,
                             0x57, 0x60, 0x70, 0xC6, 0xD6, 0xE6, 0xF6, 0xF7};
    for (uint8_t b : bytes) {
        SCOPED_TRACE("first byte " + hex(b));
        // The bytes after it would make a valid JR/JRL if the byte were taken.
        expect_reported({b, 0x10, 0x00}, first_byte_report(org, b));
    }
}

struct BadCodeCase {
    const char* name;
    Bytes bytes;
    uint32_t report_offset;   // the byte that holds the bad code or mode
};

// Codes 0x40-0xCF name no register and mode bits 2 of the C3 family name no
// mode: the dispatcher reports the first byte with PC on the offending byte,
// calls no executor and applies no (-R)/(R+) step.
TEST_F(ReportTest, CodesAndModesWithoutMeaning) {
    const std::vector<BadCodeCase> cases = {
        {"C3 base code in (r32)", {0xC3, 0x40, unused_op}, 1},
        {"C3 base code in (r32+d16)", {0xC3, 0xCD, 0x10, 0x00, unused_op}, 1},
        {"C3 mode bits 2", {0xC3, 0xF2, unused_op}, 1},
        {"D3 mode bits 2", {0xD3, 0xE6, unused_op}, 1},
        {"E3 mode bits 2", {0xE3, 0x02, unused_op}, 1},
        {"F3 mode bits 2", {0xF3, 0x12, unused_op}, 1},
        {"(r32+r8) base code", {0xC3, 0x03, 0x80, 0xE5, unused_op}, 2},
        {"(r32+r8) index code", {0xC3, 0x03, 0xF0, 0xCF, unused_op}, 3},
        {"(r32+r16) base code", {0xD3, 0x07, 0x44, 0xE2, unused_op}, 2},
        {"(r32+r16) index code", {0xE3, 0x07, 0xF0, 0x40, unused_op}, 3},
        {"(r32+r16) with m = 13 index code", {0xD3, 0x13, 0xF0, 0x9A, unused_op}, 3},
        {"(-R) code, no step", {0xC4, 0x41, unused_op}, 1},
        {"(R+) code, no step", {0xF5, 0xCE, unused_op}, 1},
        {"C7 code", {0xC7, 0x40, unused_op}, 1},
        {"D7 code", {0xD7, 0x80, unused_op}, 1},
        {"E7 code", {0xE7, 0xCF, unused_op}, 1},
    };
    for (const BadCodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_reported(c.bytes, first_byte_report(org + c.report_offset, c.bytes[0]));
    }
}

TEST_F(ReportTest, EveryUnnamedCodeAfterARegisterPrefix) {
    for (uint8_t prefix : {0xC7, 0xD7, 0xE7}) {
        for (unsigned code = 0x40; code <= 0xCF; ++code) {
            Program p;
            p << Bytes{prefix, static_cast<uint8_t>(code), unused_op};
            load(p);
            cpu.interrupts_enabled = true;
            step();
            ASSERT_EQ(status(), first_byte_report(org + 1, prefix)) << hex(prefix) << " " << hex(code);
            ASSERT_EQ(cpu.pc, org);
            ASSERT_FALSE(cpu.interrupts_enabled);
        }
    }
}

TEST_F(ReportTest, GroupReportRunsAgainAndStepsEachTime) {
    Program p;
    p << cat({{0xC5, 0xF2}, {unused_op}});
    load(p);
    cpu.xix = 0x6000;
    step(3);
    EXPECT_EQ(status(), op_report(org + 2, 0xC5, unused_op));
    EXPECT_EQ(cpu.pc, org);
    EXPECT_EQ(cpu.xix, 0x600Cu) << "an (R+) form steps its register on every pass";
}

// ---------------------------------------------------------- the cycle

TEST_F(DecodeTest, IgnoredBytesOnlyMovePc) {
    for (uint8_t b : {0x00, 0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}) {
        SCOPED_TRACE("first byte " + hex(b));
        Program p;
        p << Bytes{b};
        load(p);
        fill_registers();
        set_flags(0xFF);
        CpuState before = cpu;
        before.pc = org + 1;
        std::snprintf(status_text, status_text_size, "%s", "old message");
        step();
        EXPECT_TRUE(same_registers(cpu, before));
        EXPECT_EQ(status(), "") << "the message is emptied at every instruction";
    }
}

TEST_F(DecodeTest, OneClockTickPerInstruction) {
    Program p;
    p << nop() << ld(XWA, 0x12345678) << cat({{0xC1, 0x00, 0x10}, {unused_op}});
    load(p);
    uint32_t ticks = tick_counter;
    step(2);
    EXPECT_EQ(tick_counter - ticks, 2u);
    step();
    EXPECT_EQ(tick_counter - ticks, 3u);
}

}  // namespace
