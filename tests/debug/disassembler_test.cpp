/*
 * Checks the disassembler in three ways: against tables of expected text, lengths and register
 * names, against random bytes for the limits it must keep, and against the interpreter for the
 * point where an instruction ends. bytes_of turns hex strings into the byte vectors that
 * dis::disassemble takes. The first two ways need no machine; the last runs sample encodings on
 * the CPU and compares how far PC moved with the length decoded from the same bytes. For that it
 * sets the registers anew before each instruction, as the one before may have changed them.
 */
#include "debug/disassembler.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "cpu/cpu.h"
#include "tests/support/sample_encodings.h"
#include "tests/support/machine.h"

namespace {

// Splits at white space and reads each word as hex, so an empty string gives an empty vector. A
// word that is not hex makes std::stoul throw, and a value above FF loses its upper bits in the
// cast.
std::vector<uint8_t> bytes_of(const std::string& hex) {
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    std::string word;
    while (in >> word) out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

// Relative targets count from the end of the instruction: 66 21 at this address gives 0x200000 + 2
// + 0x21 = 0x200023, and 68 FE jumps to itself.
constexpr uint32_t origin = 0x200000;

struct Case {
    const char* bytes;
    const char* text;
    // Bytes consumed, which may be fewer than the row gives. An undefined or cut-off encoding
    // counts as one db byte, so decoding can go on at the very next byte.
    unsigned length;
};

// Every group, addressing mode and operand kind, with the encodings around
// their edges that the processor leaves undefined. Instructions sit at
// 0x200000 (relative targets count from there).
const Case cases[] = {
    // first-byte instructions
    {"00", "NOP", 1},
    {"01", "db 0x01", 1},
    {"02", "PUSH SR", 1},
    {"03", "POP SR", 1},
    {"04", "db 0x04", 1},
    {"05", "HALT", 1},
    {"06 07", "EI 7", 2},
    {"07", "RETI", 1},
    {"08 12 34", "LD (0x12),0x34", 3},
    {"09 80", "PUSH 0x80", 2},
    {"0A 12 34 12", "LDW (0x12),0x1234", 4},
    {"0B 34 12", "PUSHW 0x1234", 3},
    {"0C", "INCF", 1},
    {"0F 04 00", "RETD 0x0004", 3},
    {"0F FC FF", "RETD -0x0004", 3},
    {"13", "ZCF", 1},
    {"15", "POP A", 1},
    {"16", "EX F,F'", 1},
    {"17 02", "LDF 2", 2},
    {"19", "POP F", 1},
    {"1A 34 12", "JP 0x001234", 3},
    {"1B 56 34 20", "JP 0x203456", 4},
    {"1C 00 10", "CALL 0x001000", 3},
    {"1D 00 10 20", "CALL 0x201000", 4},
    {"1E FD FF", "CALR 0x200000", 3},
    {"1F", "db 0x1F", 1},
    {"21 12", "LD A,0x12", 2},
    {"20 12", "LD W,0x12", 2},
    {"2C", "PUSH IX", 1},
    {"34 34 12", "LD IX,0x1234", 3},
    {"3F", "PUSH XSP", 1},
    {"40 78 56 34 12", "LD XWA,0x12345678", 5},
    {"4B", "POP HL", 1},
    {"50", "db 0x50", 1},
    {"5C", "POP XIX", 1},
    {"60 00", "JR F,0x200002", 2},
    {"66 21", "JR Z,0x200023", 2},
    {"68 FE", "JR 0x200000", 2},
    {"6E 80", "JR NZ,0x1FFF82", 2},
    {"7F 00 01", "JRL NC,0x200103", 3},
    {"C6", "db 0xC6", 1},
    {"F7", "db 0xF7", 1},
    {"F8", "SWI 0", 1},
    {"F9", "SWI 1", 1},

    // register group: prefixes C8+r, C7 code, D8+r, D7 code, E8+r, E7 code
    {"C9 03 12", "LD A,0x12", 3},
    {"C7 01 03 12", "LD RW0,0x12", 4},
    {"C7 02 04", "PUSH QA0", 3},
    {"C7 D1 04", "PUSH W'", 3},
    {"C7 E3 04", "PUSH QW", 3},
    {"C7 F1 05", "POP IXH", 3},
    {"C7 FE 05", "POP QSPL", 3},
    {"C7 40 04", "db 0xC7", 1},
    {"C7 CF 04", "db 0xC7", 1},
    {"D8 07", "NEG WA", 2},
    {"D7 10 03 34 12", "LD RWA1,0x1234", 5},
    {"D7 3E 04", "PUSH QHL3", 3},
    {"D7 F6 04", "PUSH QIY", 3},
    {"D7 DC 04", "PUSH HL'", 3},
    {"E8 03 78 56 34 12", "LD XWA,0x12345678", 6},
    {"E7 3C 03 78 56 34 12", "LD XHL3,0x12345678", 7},
    {"E7 D4 05", "POP XBC'", 3},
    {"E7 FC 04", "PUSH XSP", 3},
    {"E7 80 04", "db 0xE7", 1},
    {"C9 06", "CPL A", 2},
    {"C9 08 05", "MUL WA,0x05", 3},
    {"C7 E4 09 05", "MULS BC,0x05", 4},
    {"C8 08 05", "db 0xC8", 1},
    {"C7 E5 08 05", "db 0xC7", 1},
    {"D9 0A 10 00", "DIV XBC,0x0010", 4},
    {"D7 E2 0B 10 00", "db 0xD7", 1},
    {"EE 0C F0 FF", "LINK XIZ,-0x0010", 4},
    {"EE 0D", "UNLK XIZ", 2},
    {"C9 0C", "db 0xC9", 1},
    {"DA 0E", "BS1F A,DE", 2},
    {"DA 0F", "BS1B A,DE", 2},
    {"CA 10", "DAA B", 2},
    {"D8 10", "db 0xD8", 1},
    {"E8 12", "EXTZ XWA", 2},
    {"D8 13", "EXTS WA", 2},
    {"EC 14", "PAA XIX", 2},
    {"D8 16", "MIRR WA", 2},
    {"DE 19", "MULA XIZ", 2},
    {"CA 1C FD", "DJNZ B,0x200000", 3},
    {"D9 1C 10", "DJNZ BC,0x200013", 3},
    {"C9 20 03", "ANDCF 3,A", 3},
    {"D8 22 0F", "XORCF 15,WA", 3},
    {"D8 28", "ANDCF A,WA", 2},
    {"C9 2B", "LDCF A,A", 2},
    {"E8 2E 00", "LDC DMAS0,XWA", 3},
    {"E8 2F 1C", "LDC XWA,DMAD3", 3},
    {"D8 2E 3C", "LDC INTNEST,WA", 3},
    {"C9 2F 22", "LDC A,DMAM0", 3},
    {"C9 2E 35", "LDC CR(0x35),A", 3},
    {"C9 34 05", "TSET 5,A", 3},
    {"D8 33 0F", "BIT 15,WA", 3},
    {"D8 38 07 00", "MINC1 8,WA", 4},
    {"D8 3E 0F 00", "MDEC4 16,WA", 4},
    {"D8 3B", "db 0xD8", 1},
    {"CA 43", "MUL BC,B", 2},
    {"CA 42", "db 0xCA", 1},
    {"D9 48", "MULS XWA,BC", 2},
    {"DC 5F", "DIVS XSP,IX", 2},
    {"C9 60", "INC 8,A", 2},
    {"EA 69", "DEC 1,XDE", 2},
    {"D9 76", "SCC Z,BC", 2},
    {"E8 70", "db 0xE8", 1},
    {"C9 84", "ADD D,A", 2},
    {"C9 8A", "LD B,A", 2},
    {"C9 9A", "LD A,B", 2},
    {"E9 A9", "LD XBC,1", 2},
    {"D8 BB", "EX HL,WA", 2},
    {"E8 B8", "db 0xE8", 1},
    {"EB CF 01 00 00 00", "CP XHL,0x00000001", 6},
    {"D9 CD FF 00", "XOR BC,0x00FF", 4},
    {"DA D8", "CP DE,0", 2},
    {"E8 DA", "db 0xE8", 1},
    {"C9 EC 00", "SLA 16,A", 3},
    {"C9 EC 04", "SLA 4,A", 3},
    {"E8 FC", "SLA A,XWA", 2},
    {"E8 F3", "CP XHL,XWA", 2},

    // source-memory group: (R), (R+d8), (n), (nn), (nnn), the C3 family,
    // (-R) and (R+), for bytes, words and longs
    {"80 21", "LD A,(XWA)", 2},
    {"8C 12 21", "LD A,(XIX+0x12)", 3},
    {"8C FE 21", "LD A,(XIX-0x02)", 3},
    {"C0 12 21", "LD A,(0x12)", 3},
    {"C1 34 12 21", "LD A,(0x1234)", 4},
    {"C2 56 34 20 21", "LD A,(0x203456)", 5},
    {"C3 F0 21", "LD A,(XIX)", 3},
    {"C3 24 21", "LD A,(XBC2)", 3},
    {"C3 F1 10 00 21", "LD A,(XIX+0x0010)", 5},
    {"C3 D9 00 80 21", "LD A,(XDE'-0x8000)", 5},
    {"C3 03 E0 E5 21", "LD A,(XWA+B)", 5},
    {"C3 07 F0 E2 21", "LD A,(XIX+QWA)", 5},
    {"C3 02 21", "db 0xC3", 1},
    {"C3 0B 00 00 21", "db 0xC3", 1},
    {"C3 13 00 00 21", "db 0xC3", 1},
    {"C3 03 E0 50 21", "db 0xC3", 1},
    {"C4 F0 21", "LD A,(-XIX)", 3},
    {"C4 F1 21", "LD A,(-XIX:2)", 3},
    {"C4 F3 21", "db 0xC4", 1},
    {"D5 F1 20", "LD WA,(XIX+)", 3},
    {"E5 E6 20", "LD XWA,(XBC+)", 3},
    {"AC 12 20", "LD XWA,(XIX+0x12)", 3},
    {"E2 00 10 20 80", "ADD XWA,(0x201000)", 5},
    {"83 10", "LDI (XDE+),(XHL+)", 2},
    {"85 11", "LDIR (XIX+),(XIY+)", 2},
    {"83 12", "LDD (XDE-),(XHL-)", 2},
    {"93 11", "LDIRW (XDE+),(XHL+)", 2},
    {"95 13", "LDDRW (XIX-),(XIY-)", 2},
    {"87 10", "db 0x87", 1},
    {"8B 05 10", "db 0x8B", 1},
    {"A3 10", "db 0xA3", 1},
    {"83 15", "CPIR A,(XHL+)", 2},
    {"81 14", "CPI A,(XBC+)", 2},
    {"93 17", "CPDRW WA,(XHL-)", 2},
    {"C1 00 10 14", "db 0xC1", 1},
    {"80 04", "PUSH (XWA)", 2},
    {"90 04", "PUSHW (XWA)", 2},
    {"A0 04", "db 0xA0", 1},
    {"86 06", "RLD A,(XIZ)", 2},
    {"86 07", "RRD A,(XIZ)", 2},
    {"96 06", "db 0x96", 1},
    {"C1 00 10 19 34 12", "LD (0x1234),(0x1000)", 6},
    {"D1 00 10 19 34 12", "LDW (0x1234),(0x1000)", 6},
    {"84 31", "EX (XIX),A", 2},
    {"9C 04 37", "EX (XIX+0x04),SP", 3},
    {"8C 04 38 05", "ADD (XIX+0x04),0x05", 4},
    {"D3 F1 10 00 3F 34 12", "CPW (XIX+0x0010),0x1234", 7},
    {"81 43", "MUL BC,(XBC)", 2},
    {"81 42", "db 0x81", 1},
    {"94 58", "DIVS XWA,(XIX)", 2},
    {"80 61", "INC 1,(XWA)", 2},
    {"90 68", "DECW 8,(XWA)", 2},
    {"80 78", "RLC (XWA)", 2},
    {"90 7F", "SRLW (XWA)", 2},
    {"A0 70", "db 0xA0", 1},
    {"80 88", "ADD (XWA),W", 2},
    {"90 F9", "CP (XWA),BC", 2},
    {"A1 D2", "XOR XDE,(XBC)", 2},
    {"A0 78", "db 0xA0", 1},

    // destination-memory group
    {"B0 00 12", "LD (XWA),0x12", 3},
    {"F1 34 12 02 78 56", "LDW (0x1234),0x5678", 6},
    {"B4 04", "POP (XIX)", 2},
    {"B4 06", "POPW (XIX)", 2},
    {"F1 34 12 16 78 56", "LDW (0x1234),(0x5678)", 6},
    {"B4 20", "LDA WA,(XIX)", 2},
    {"BC 10 34", "LDA XIX,(XIX+0x10)", 3},
    {"F2 56 34 20 34", "LDA XIX,0x203456", 5},
    {"F3 13 FE FF 20", "LDAR WA,0x200002", 5},
    {"F3 13 00 01 35", "LDAR XIY,0x200104", 5},
    {"F3 13 00 00 04", "db 0xF3", 1},
    {"B3 2B", "LDCF A,(XHL)", 2},
    {"B3 2A", "XORCF A,(XHL)", 2},
    {"B4 41", "LD (XIX),A", 2},
    {"B4 51", "LD (XIX),BC", 2},
    {"F4 F2 60", "LD (-XIX),XWA", 3},
    {"F5 F2 02 34 12", "LDW (XIX+:4),0x1234", 5},
    {"B0 83", "ANDCF 3,(XWA)", 2},
    {"B8 10 A9", "TSET 1,(XWA+0x10)", 3},
    {"B0 CF", "BIT 7,(XWA)", 2},
    {"B3 D8", "JP (XHL)", 2},
    {"B3 D6", "JP Z,(XHL)", 2},
    {"F2 00 10 20 D8", "JP 0x201000", 5},
    {"F1 00 10 EE", "CALL NZ,0x001000", 4},
    {"B0 F8", "RET", 2},
    {"B0 F6", "RET Z", 2},
    {"B1 F8", "db 0xB1", 1},
    {"B0 01", "db 0xB0", 1},
    {"B0 48", "db 0xB0", 1},

    // instructions cut off by the end of the bytes
    {"1D 00 10", "db 0x1D", 1},
    {"C3 F1 10", "db 0xC3", 1},
    {"E8 03 78 56 34", "db 0xE8", 1},
    {"C7", "db 0xC7", 1},
};

TEST(Disassembler, EncodingsGiveTheirTextAndLength) {
    for (const Case& c : cases) {
        std::vector<uint8_t> code = bytes_of(c.bytes);
        dis::Disassembly d = dis::disassemble(code, origin);
        EXPECT_EQ(d.text, c.text) << c.bytes;
        EXPECT_EQ(d.length, c.length) << c.bytes;
        // row is null exactly for the db fallback. The interpreter comparison below relies on this
        // to tell undefined encodings from real ones.
        EXPECT_EQ(d.row == nullptr, std::string(c.text).starts_with("db ")) << c.bytes;
    }
}

// The same code names different registers at different sizes: 0x00 is RA0 as a byte and RWA0 as a
// word. Codes without a register, such as 0x40 and 0xCF here, must give an empty name.
TEST(Disassembler, RegisterNamesOfEveryCodeRange) {
    struct Name {
        uint8_t code;
        unsigned size;
        const char* name;
    };
    const Name names[] = {
        {0x00, 1, "RA0"},  {0x01, 1, "RW0"},  {0x03, 1, "QW0"},   {0x3D, 1, "RH3"},   {0xD4, 1, "C'"},
        {0xE9, 1, "D"},    {0xEF, 1, "QH"},   {0xF9, 1, "IZH"},   {0xFB, 1, "QIZH"},  {0x00, 2, "RWA0"},
        {0x2E, 2, "QHL2"}, {0xD8, 2, "DE'"},  {0xE6, 2, "QBC"},   {0xFC, 2, "SP"},    {0xFE, 2, "QSP"},
        {0x14, 4, "XBC1"}, {0xDC, 4, "XHL'"}, {0xE8, 4, "XDE"},   {0xF8, 4, "XIZ"},   {0x40, 1, ""},
        {0xCF, 4, ""},
    };
    // The cast makes a failure print the code as a number; a uint8_t would go to the stream as a
    // character.
    for (const Name& n : names) EXPECT_EQ(dis::register_name(n.code, n.size), n.name) << int(n.code);
}

// Every byte sequence decodes to some text and a length between 1 and the
// longest instruction, reads nothing past the bytes it was given, and depends
// on no byte past its own length.
TEST(Disassembler, EveryByteSequenceDecodesWithinItsBytes) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(19);
    std::vector<uint8_t> code(dis::max_instruction_length);
    // An ASSERT in here returns from the lambda alone; the loops below go on with the next input.
    // The bound on d.length has to be checked before own is built, because a larger length would
    // run past the end of given.
    auto check = [&](size_t available) {
        // An exact-size copy, so that a read past the end is a read past the buffer.
        std::vector<uint8_t> given(code.begin(), code.begin() + long(available));
        dis::Disassembly d = dis::disassemble(given, origin);
        ASSERT_FALSE(d.text.empty());
        ASSERT_GE(d.length, 1u);
        ASSERT_LE(d.length, available);
        // Decoding again from just the bytes the instruction claims must give the same text;
        // otherwise the first result used a byte beyond its length.
        std::vector<uint8_t> own(given.begin(), given.begin() + d.length);
        ASSERT_EQ(dis::disassemble(own, origin).text, d.text);
    };
    // Goes through all 65536 pairs of first two bytes, with four random fills of the rest and each
    // cut-off length from 1 up. With a bound of 7 that is 65536 * 4 * 7 = 1835008 checks.
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            code[0] = uint8_t(first);
            code[1] = uint8_t(second);
            for (unsigned round = 0; round < 4; ++round) {
                for (size_t i = 2; i < code.size(); ++i) code[i] = uint8_t(random());
                for (size_t available = 1; available <= code.size(); ++available) check(available);
            }
        }
    }
    // No bytes give no text at all, not even a db line, which is why the loop above starts at one
    // byte.
    EXPECT_TRUE(dis::disassemble({}, origin).text.empty());
}

// The two widest forms, a long immediate after an extended register code and
// a word immediate after a (r32+d16) destination, fill the bound exactly.
TEST(Disassembler, LongestInstructionsReachTheBound) {
    // Both add up to 7: first byte, register code, operation and four immediate bytes here; first
    // byte, register code, two displacement bytes, operation and two immediate bytes below. A
    // bound set too large fails here as well as one too small.
    EXPECT_EQ(dis::disassemble(bytes_of("E7 3C C8 01 02 03 04"), origin).length, dis::max_instruction_length);
    EXPECT_EQ(dis::disassemble(bytes_of("F3 F1 10 00 02 34 12"), origin).length, dis::max_instruction_length);
}

// The interpreter and the disassembler agree on where an instruction ends:
// every encoding the interpreter executes without a report and without a
// jump leaves PC where the disassembly says the next instruction starts.
class DisassemblerAgainstInterpreter : public MachineTest {};

TEST_F(DisassemblerAgainstInterpreter, LengthsMatchTheInstructionsExecuted) {
    // Kept apart from the operand address 0x3000 and the stack at 0x6000, so plain operand and
    // stack writes land away from the code.
    constexpr uint32_t at = 0x1000;
    std::mt19937 random(900);
    unsigned compared = 0;
    load(asm900::Program{});
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned op = 0; op < 256; ++op) {
            std::vector<uint8_t> code = sample_encoding(first, op, random);
            std::copy(code.begin(), code.end(), low_memory + at);
            cpu.pc = at;
            cpu.sr = 0xF800;
            // An earlier encoding such as INCF or LDF may have switched the register bank. rfp is
            // written directly here, so the maps have to be rebuilt after it.
            cpu.rfp = 0;
            rebuild_bank_maps();
            // Fills the four banks alike, so a pointer is the same whichever bank an operand
            // names. Setting BC to 1 must come after this loop, which would overwrite it.
            for (unsigned b = 0; b < 4; ++b) cpu.xwa[b] = cpu.xbc[b] = cpu.xde[b] = cpu.xhl[b] = 0x3000;
            cpu.xbc[0] = 1;   // block instructions run once
            cpu.xix = cpu.xiy = cpu.xiz = 0x3000;
            cpu.xsp = 0x6000;
            execute_instruction();
            // An empty status text means the instruction ran without a report; a reported one has
            // no end to compare and is skipped.
            bool executed = status_text[0] == '\0';
            dis::Disassembly d = dis::disassemble(code, at);
            if (!executed) continue;
            // The interpreter accepts a few forms the processor leaves undefined:
            // block compares through any mode and RET cc after any first byte.
            bool destination = (first & 0xF0) == 0xB0 || (first >= 0xF0 && first <= 0xF5);
            // Selected by operation byte: F0 and up after a destination first byte, 14 to 17 after
            // any other. B1 F8, for example, is db 0xB1 in the table above, yet the interpreter
            // may execute it.
            bool lenient = destination ? op >= 0xF0 : (op >= 0x14 && op <= 0x17);
            if (!d.row) {
                // There is no length to compare for such a form: a db line counts one byte,
                // whatever the interpreter consumed.
                EXPECT_TRUE(lenient) << "executed but undefined: " << std::hex << first << " " << op;
                continue;
            }
            // A jump, call or return may leave PC at its target, which says nothing about the
            // length.
            if (d.row->flow != dis::Flow::next) continue;
            // With the code at 0x1000, an instruction of 3 bytes has to leave PC at 0x1003.
            EXPECT_EQ(cpu.pc - at, d.length) << d.text << " from " << std::hex << first << " " << op;
            ++compared;
        }
    }
    // Guards against passing on nothing: out of 65536 pairs, more than 20000 have to reach the
    // comparison, so a change that makes too many of them skip is noticed.
    EXPECT_GT(compared, 20000u);
}

}  // namespace
