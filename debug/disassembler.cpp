/*
 * Turns the bytes of one instruction into text, its length and the table row it matched.
 * decode_prefix picks a lookup table from the first byte and reads the register code or memory
 * operand of the prefixed forms; the operation byte then selects rows from row_index, and the
 * first whose needs fit wins. operand_text renders the row's operands in order, reading their
 * bytes as it goes, so Cursor and Decoded carry the state from step to step and the order of the
 * calls matters. Bytes that define nothing or are cut short become a db of the first byte.
 */
#include "debug/disassembler.h"

#include <array>
#include <cstdio>
#include <vector>

namespace dis {
namespace {

// ------------------------------------------------------------ register names

constexpr const char* pair_names[4] = {"WA", "BC", "DE", "HL"};
constexpr const char* index_names[4] = {"IX", "IY", "IZ", "SP"};
constexpr char low_letters[4] = {'A', 'C', 'E', 'L'};
constexpr char high_letters[4] = {'W', 'B', 'D', 'H'};

// Codes below 0x40 are the numbered banks, 16 codes each; 0xD0-0xDF is the bank written with an
// apostrophe, 0xE0-0xEF the current bank, 0xF0-0xFF the index registers. A code between 0x40 and
// 0xCF makes the whole encoding undefined.
bool names_register(uint8_t code) { return code < 0x40 || code >= 0xD0; }

// The register code of a 3-bit register field of the current bank.
uint8_t byte_code(unsigned r) { return static_cast<uint8_t>(0xE0 + 4 * (r / 2) + (r % 2 == 0 ? 1 : 0)); }
// Fields 0-3 give 0xE0 to 0xEC (XWA to XHL), fields 4-7 give 0xF0 to 0xFC (XIX to XSP). Bits 0 and
// 1 stay clear, so the same code also names the low word.
uint8_t long_code(unsigned r) { return static_cast<uint8_t>(r < 4 ? 0xE0 + 4 * r : 0xF0 + 4 * (r - 4)); }
// Field 0 is W (0xE1) for bytes, but WA or XWA (0xE0) for the larger sizes.
uint8_t field_code(unsigned r, unsigned size) { return size == 1 ? byte_code(r) : long_code(r); }

constexpr uint8_t xhl_code = 0xEC;
constexpr uint8_t xiy_code = 0xF4;
constexpr uint8_t xwa_code = 0xE0;

// ------------------------------------------------------------ numbers

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string address_text(uint32_t address) { return hex(address & 0xFFFFFF, 6); }

std::string signed_hex(int32_t value, int digits) {
    // Negated in 64 bits, as the smallest int32_t has no positive counterpart in 32.
    return value < 0 ? "-" + hex(uint32_t(-int64_t(value)), digits) : hex(uint32_t(value), digits);
}

std::string displacement(int32_t value, int digits) { return (value < 0 ? "" : "+") + signed_hex(value, digits); }

// ------------------------------------------------------------ the index

// Lookup tables: first bytes, then the operation bytes of each group and size.
enum Table { first_table, reg_table, source_table = reg_table + 3, destination_table = source_table + 3, table_count };

// Anything but 1 and 2 lands in the slot of the long size.
unsigned size_slot(unsigned size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }

// slots[table][byte] lists its rows in the order of instruction_table; rows may share a byte and
// differ in the memory operand they need, so that order decides between them.
struct Index {
    std::array<std::array<std::vector<const InstructionRow*>, 256>, table_count> slots;
};

// Built on the first call and kept from then on; C++ makes the initialization of a local static
// thread-safe. The index holds pointers to the rows, so the table must stay where it is.
const Index& row_index() {
    static const Index index = [] {
        Index built;
        for (const InstructionRow& row : instruction_table()) {
            // The counter is wider than a byte: a uint8_t would never get past a row that ends at
            // 0xFF.
            for (unsigned op = row.first; op <= row.last; ++op) {
                switch (row.group) {
                case Group::first_byte: built.slots[first_table][op].push_back(&row); break;
                case Group::destination: built.slots[destination_table][op].push_back(&row); break;
                case Group::reg:
                case Group::source: {
                    unsigned base = row.group == Group::reg ? reg_table : source_table;
                    // sizes is a set of bits: a row for bytes and words (1 + 2 = 3) is entered in
                    // two tables.
                    for (unsigned size : {1u, 2u, 4u})
                        if (row.sizes & size) built.slots[base + size_slot(size)][op].push_back(&row);
                    break;
                }
                }
            }
        }
        return built;
    }();
    return index;
}

// ------------------------------------------------------------ decoding

// Reads the instruction's bytes, remembering when it ran past the end.
struct Cursor {
    std::span<const uint8_t> code;
    size_t pos = 0;
    bool ok = true;

    // Past the end it yields 0, and ok stays false from then on, so callers may read on and check
    // ok once afterwards.
    uint8_t next() {
        if (pos >= code.size()) {
            ok = false;
            return 0;
        }
        return code[pos++];
    }
    // Low byte first: 0x34, 0x12 gives 0x1234.
    uint32_t next_le(unsigned bytes) {
        uint32_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v |= uint32_t(next()) << (8 * i);
        return v;
    }
};

struct MemOperand {
    Mode mode = Mode::none;
    uint8_t base = 0;     // long register code of the register-based modes
    uint8_t index = 0;    // byte or word code of (r32+r8) and (r32+r16)
    int32_t disp = 0;
    uint32_t absolute = 0;
    unsigned step = 0;
};

// Everything the operands are rendered from.
struct Decoded {
    uint32_t address = 0;
    unsigned table = first_table;
    unsigned size = 0;
    uint8_t prefix = 0;   // register code named by a register prefix
    uint8_t op = 0;
    MemOperand mem;
};

// The addressing bytes of a memory form; false for an undefined mode.
bool decode_memory(uint8_t first, Cursor& c, MemOperand& m, bool destination) {
    unsigned low = first & 0x0F;
    if (first < 0xC0) {
        // Bits 0-2 name the register and bit 3 adds a signed byte: 0x8B 0xFE is (XHL-0x02).
        m.base = long_code(low & 7);
        if (low < 8) {
            m.mode = Mode::indirect;
        } else {
            m.mode = Mode::indexed8;
            m.disp = int8_t(c.next());
        }
        return true;
    }
    switch (low) {
    case 0: m.mode = Mode::direct8; m.absolute = c.next(); return true;
    case 1: m.mode = Mode::direct16; m.absolute = c.next_le(2); return true;
    case 2: m.mode = Mode::direct24; m.absolute = c.next_le(3); return true;
    case 3: {
        uint8_t mode = c.next();
        // Bits 0-1 choose the form; in forms 0 and 1 the other bits are the register code: 0xE5 is
        // XBC (0xE4) with a 16-bit displacement.
        switch (mode & 3) {
        case 0:
            m.mode = Mode::code_indirect;
            m.base = mode & 0xFC;
            return names_register(m.base);
        case 1:
            m.mode = Mode::code_indexed16;
            m.base = mode & 0xFC;
            m.disp = int16_t(c.next_le(2));
            return names_register(m.base);
        case 3:
            if (mode == 0x03 || mode == 0x07) {
                m.mode = mode == 0x03 ? Mode::code_plus_reg8 : Mode::code_plus_reg16;
                m.base = c.next() & 0xFC;
                m.index = c.next();
                return names_register(m.base) && names_register(m.index);
            }
            if (mode == 0x13 && destination) {
                m.mode = Mode::pc_relative;
                m.disp = int16_t(c.next_le(2));
                return true;
            }
            return false;
        default:
            return false;   // mode bits 2 define nothing
        }
    }
    case 4:
    case 5: {
        uint8_t reg = c.next();
        m.mode = low == 4 ? Mode::pre_decrement : Mode::post_increment;
        m.base = reg & 0xFC;
        // The low bits 0, 1, 2 give steps of 1, 2, 4; the value 3 is refused below.
        m.step = 1u << (reg & 3);
        return (reg & 3) != 3 && names_register(m.base);
    }
    default:
        return false;
    }
}

bool satisfies(Needs needs, const MemOperand& m) {
    switch (needs) {
    // Even "any" leaves out the PC-relative operand: a row gets that one only by asking for it.
    case Needs::any: return m.mode != Mode::pc_relative;
    case Needs::block_pointers: return m.mode == Mode::indirect && (m.base == xhl_code || m.base == xiy_code);
    case Needs::indirect: return m.mode == Mode::indirect;
    case Needs::xwa_indirect: return m.mode == Mode::indirect && m.base == xwa_code;
    case Needs::pc_relative: return m.mode == Mode::pc_relative;
    }
    return false;
}

// ------------------------------------------------------------ operand text

std::string memory_text(const Decoded& d, bool as_address) {
    const MemOperand& m = d.mem;
    std::string base = register_name(m.base, 4);
    // The step of (-R) and (R+) is shown when it is not the size of the access.
    std::string step = m.step == d.size ? "" : ":" + std::to_string(m.step);
    switch (m.mode) {
    case Mode::indirect:
    case Mode::code_indirect: return "(" + base + ")";
    case Mode::indexed8: return "(" + base + displacement(m.disp, 2) + ")";
    case Mode::code_indexed16: return "(" + base + displacement(m.disp, 4) + ")";
    case Mode::code_plus_reg8: return "(" + base + "+" + register_name(m.index, 1) + ")";
    case Mode::code_plus_reg16: return "(" + base + "+" + register_name(m.index, 2) + ")";
    // As an address the operand means the place and not its contents, so the brackets go and six
    // digits are shown: 0x000034 instead of (0x34).
    case Mode::direct8: return as_address ? address_text(m.absolute) : "(" + hex(m.absolute, 2) + ")";
    case Mode::direct16: return as_address ? address_text(m.absolute) : "(" + hex(m.absolute, 4) + ")";
    case Mode::direct24: return as_address ? address_text(m.absolute) : "(" + hex(m.absolute, 6) + ")";
    // The displacement counts from behind the first byte, the mode byte and its own two bytes,
    // hence 4; the operation byte comes after that point. At 0x1000 a displacement of 0x10 gives
    // 0x001014.
    case Mode::pc_relative: return address_text(d.address + 4 + uint32_t(m.disp));
    case Mode::pre_decrement: return "(-" + base + step + ")";
    case Mode::post_increment: return "(" + base + "+" + step + ")";
    case Mode::none: break;
    }
    return {};
}

constexpr const char* condition_names[16] = {"F",  "LT", "LE",  "ULE", "OV",  "MI", "Z",  "C",
                                             "T",  "GE", "GT",  "UGT", "NOV", "PL", "NZ", "NC"};
constexpr unsigned condition_true = 8;

std::string control_register_name(uint8_t code, unsigned size) {
    // The micro-DMA channel registers and the interrupt nesting counter.
    static constexpr struct { uint8_t code; unsigned size; const char* name; } control_registers[] = {
        {0x00, 4, "DMAS0"}, {0x04, 4, "DMAS1"}, {0x08, 4, "DMAS2"}, {0x0C, 4, "DMAS3"},
        {0x10, 4, "DMAD0"}, {0x14, 4, "DMAD1"}, {0x18, 4, "DMAD2"}, {0x1C, 4, "DMAD3"},
        {0x20, 2, "DMAC0"}, {0x24, 2, "DMAC1"}, {0x28, 2, "DMAC2"}, {0x2C, 2, "DMAC3"},
        {0x22, 1, "DMAM0"}, {0x26, 1, "DMAM1"}, {0x2A, 1, "DMAM2"}, {0x2E, 1, "DMAM3"},
        {0x3C, 2, "INTNEST"},
    };
    // Code and size must both match: 0x22 is DMAM0 as a byte, but CR(0x22) as a word.
    for (const auto& cr : control_registers)
        if (cr.code == code && cr.size == size) return cr.name;
    return "CR(" + hex(code, 2) + ")";
}

// Renders one operand, reading its bytes; false when the operand does not
// exist in this form (an odd register for a pair). An empty text leaves the
// operand out.
bool operand_text(Operand operand, Decoded& d, Cursor& c, std::string& out) {
    unsigned r = d.op & 7;
    switch (operand) {
    case Operand::none: out.clear(); return true;
    case Operand::reg: out = register_name(d.prefix, d.size); return true;
    // W and QWA are not the low half of a pair, and a long register has no wider one: these return
    // false and the instruction ends as a db.
    case Operand::reg_pair:
        // The pair whose low half the prefix names: A gives WA, WA gives XWA.
        if (d.size == 1 && (d.prefix & 1) == 0) out = register_name(d.prefix, 2);
        else if (d.size == 2 && (d.prefix & 2) == 0) out = register_name(d.prefix, 4);
        else return false;
        return true;
    case Operand::op_reg: out = register_name(field_code(r, d.size), d.size); return true;
    case Operand::op_reg8: out = register_name(byte_code(r), 1); return true;
    case Operand::op_reg16: out = register_name(long_code(r), 2); return true;
    case Operand::op_reg32: out = register_name(long_code(r), 4); return true;
    case Operand::op_pair:
        // Bytes name the pair by its low byte (A, C, E, L); words their 32-bit register.
        if (d.size == 1 && r % 2 == 0) return false;
        // Field 3 gives BC for bytes (code 0xE4) and XHL for words (code 0xEC).
        out = register_name(field_code(r, d.size), d.size * 2);
        return true;
    case Operand::acc: out = d.size == 1 ? "A" : "WA"; return true;
    case Operand::a: out = "A"; return true;
    case Operand::sr: out = "SR"; return true;
    case Operand::f: out = "F"; return true;
    case Operand::f_alt: out = "F'"; return true;
    case Operand::imm: out = hex(c.next_le(d.size), int(2 * d.size)); return true;
    case Operand::imm8: out = hex(c.next(), 2); return true;
    case Operand::imm16: out = hex(c.next_le(2), 4); return true;
    case Operand::count3: out = std::to_string(r == 0 ? 8 : r); return true;
    case Operand::value3: out = std::to_string(r); return true;
    case Operand::bit: out = std::to_string(c.next()); return true;
    case Operand::shift_count: {
        // Only the low four bits count, and 0 means 16: 0x00 and 0x10 both print 16.
        unsigned count = c.next() & 0x0F;
        out = std::to_string(count == 0 ? 16 : count);
        return true;
    }
    case Operand::modulus: out = std::to_string(c.next_le(2) + 1); return true;
    case Operand::cond: out = condition_names[d.op & 15]; return true;
    case Operand::branch_cond:
        // The condition that always holds is left out: with an empty text, disassemble writes no
        // comma for it either.
        out = (d.op & 15) == condition_true ? "" : condition_names[d.op & 15];
        return true;
    case Operand::mem: out = memory_text(d, false); return true;
    case Operand::address: out = memory_text(d, true); return true;
    case Operand::direct8: out = "(" + hex(c.next(), 2) + ")"; return true;
    case Operand::direct16: out = "(" + hex(c.next_le(2), 4) + ")"; return true;
    case Operand::target16: out = address_text(c.next_le(2)); return true;
    case Operand::target24: out = address_text(c.next_le(3)); return true;
    // Relative targets are the last operand of their rows, so the cursor
    // stands on the end of the instruction once the displacement is read.
    case Operand::rel8: {
        int32_t disp = int8_t(c.next());
        // A two-byte jump at 0x1000 with displacement 0xFE goes to 0x1000 + 2 - 2 = 0x001000,
        // itself. address_text cuts the sum to 24 bits.
        out = address_text(d.address + uint32_t(c.pos) + uint32_t(disp));
        return true;
    }
    case Operand::rel16: {
        int32_t disp = int16_t(c.next_le(2));
        out = address_text(d.address + uint32_t(c.pos) + uint32_t(disp));
        return true;
    }
    case Operand::control_reg: out = control_register_name(c.next(), d.size); return true;
    case Operand::disp16: out = signed_hex(int16_t(c.next_le(2)), 4); return true;
    case Operand::number8: out = std::to_string(c.next()); return true;
    case Operand::swi_number: out = std::to_string(r); return true;
    // The base register picks both pointers: XHL goes with XDE, and any other base is taken as XIY
    // with XIX. Needs::block_pointers lets only these two bases through.
    case Operand::block_dst_inc: out = d.mem.base == xhl_code ? "(XDE+)" : "(XIX+)"; return true;
    case Operand::block_src_inc: out = d.mem.base == xhl_code ? "(XHL+)" : "(XIY+)"; return true;
    case Operand::block_dst_dec: out = d.mem.base == xhl_code ? "(XDE-)" : "(XIX-)"; return true;
    case Operand::block_src_dec: out = d.mem.base == xhl_code ? "(XHL-)" : "(XIY-)"; return true;
    case Operand::pointer_inc: out = "(" + register_name(d.mem.base, 4) + "+)"; return true;
    case Operand::pointer_dec: out = "(" + register_name(d.mem.base, 4) + "-)"; return true;
    }
    return false;
}

// The length is 1, so that a caller walking through code goes on at the very next byte.
Disassembly undefined(uint8_t first) { return {"db " + hex(first, 2), 1, nullptr, Mode::none, 0}; }

// The prefix and addressing bytes up to the operation byte; false for an
// encoding that defines nothing.
bool decode_prefix(uint8_t first, Cursor& c, Decoded& d) {
    // From 0xC0 on, the low digit separates the forms: 0-5 is memory, 7-F a register up to 0xEF.
    // The rest, such as 0xC6 or 0xF8, is looked up as a plain first byte.
    bool memory_form = (first >= 0x80 && first < 0xC0) || (first >= 0xC0 && (first & 0x0F) <= 5);
    bool register_form = first >= 0xC7 && first <= 0xEF && (first & 0x0F) >= 7;
    if (memory_form) {
        // Both ranges carry the group in the high digit, so 0x9x and 0xDx are group 1: groups 0-2
        // are sources of 1, 2 and 4 bytes, group 3 is the destination.
        unsigned group = first < 0xC0 ? (first >> 4) - 0x8 : (first >> 4) - 0xC;
        bool destination = group == 3;
        d.table = destination ? unsigned(destination_table) : source_table + group;
        // The first byte of a destination form does not tell the size; it stays 0 until
        // disassemble takes it from the row.
        d.size = destination ? 0 : 1u << group;
        return decode_memory(first, c, d.mem, destination);
    }
    if (register_form) {
        unsigned group = (first >> 4) - 0xC;
        d.size = 1u << group;
        d.table = reg_table + group;
        // Low digit 7 puts a full register code in the next byte, which reaches the other banks
        // and the upper halves; 8-F hold a field: 0xC9 is A, 0xD9 is BC.
        d.prefix = (first & 0x0F) == 7 ? c.next() : field_code(first & 7, d.size);
        return names_register(d.prefix);
    }
    d.table = first_table;
    return true;
}

}  // namespace

// Bits 2-3 of the code pick the register, bit 1 the upper word, bit 0 the high byte, and the size
// decides which of them count: 0xE3 is QW as a byte, QWA as a word, XWA as a long. The text is
// empty for a code that names nothing.
std::string register_name(uint8_t code, unsigned size) {
    if (!names_register(code)) return {};
    unsigned k = (code >> 2) & 3;
    bool upper_half = code & 2;   // QWA, QA, QIXL
    bool high_byte = code & 1;    // W, QW, IXH
    if (code >= 0xF0) {
        std::string name = index_names[k];
        if (size == 4) return "X" + name;
        std::string q = upper_half ? "Q" : "";
        if (size == 2) return q + name;
        return q + name + (high_byte ? "H" : "L");
    }
    // Code 0x34 lies in bank 3 (0x34 >> 4) and gives RC3, RBC3 or XBC3 by size.
    std::string bank = code < 0x40 ? std::to_string(code >> 4) : code < 0xE0 ? "'" : "";
    if (size == 4) return "X" + std::string(pair_names[k]) + bank;
    // Bank-numbered names carry an R where the others have no Q: RWA0, RA0, QA0.
    std::string q = upper_half ? "Q" : code < 0x40 ? "R" : "";
    if (size == 2) return q + pair_names[k] + bank;
    return q + (high_byte ? high_letters[k] : low_letters[k]) + bank;
}

Disassembly disassemble(std::span<const uint8_t> code, uint32_t address) {
    if (code.empty()) return {};
    Cursor c{code};
    Decoded d;
    d.address = address;
    uint8_t first = c.next();
    // ok is checked as well, because a missing byte reads as 0, which is a valid register code.
    if (!decode_prefix(first, c, d) || !c.ok) return undefined(first);
    d.op = d.table == first_table ? first : c.next();
    if (!c.ok) return undefined(first);

    const InstructionRow* row = nullptr;
    for (const InstructionRow* candidate : row_index().slots[d.table][d.op]) {
        // Register and plain first-byte forms have no memory operand and take the first row
        // listed.
        if (d.mem.mode != Mode::none && !satisfies(candidate->needs, d.mem)) continue;
        row = candidate;
        break;
    }
    if (!row) return undefined(first);
    // In these groups the row alone knows the size. It must be set before the operands are
    // rendered, as immediates read that many bytes and memory_text compares the step with it.
    if (row->group == Group::first_byte || row->group == Group::destination) d.size = row->sizes;

    std::string text = row->mnemonic;
    if (row->sized_mnemonic && d.size == 2) text += 'W';
    bool first_operand = true;
    // Each operand reads its bytes when its turn comes, so a row must list its operands in the
    // order of their bytes in the code.
    for (Operand operand : row->operands) {
        if (operand == Operand::none) break;
        std::string part;
        if (!operand_text(operand, d, c, part)) return undefined(first);
        if (part.empty()) continue;
        text += first_operand ? " " : ",";
        text += part;
        first_operand = false;
    }
    // Operand bytes past the end were read as 0, so the finished text is thrown away.
    if (!c.ok) return undefined(first);
    return {std::move(text), unsigned(c.pos), row, d.mem.mode, uint8_t(d.size)};
}

}  // namespace dis
