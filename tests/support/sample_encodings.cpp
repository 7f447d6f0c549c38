/*
 * Builds a byte string that starts with the given first byte and puts the addressing bytes its
 * form needs ahead of the operation byte.
 */
#include "tests/support/sample_encodings.h"

#include "debug/disassembler.h"

std::vector<uint8_t> sample_encoding(unsigned first, unsigned op, std::mt19937& random) {
    std::vector<uint8_t> code;
    code.reserve(dis::max_instruction_length);
    code.push_back(uint8_t(first));
    unsigned low = first & 0x0F;
    // The low digit picks the form: 0x88 gives 88 10 op, 0xC1 gives C1 00 30 op, and 0xC8 puts op
    // second.
    bool memory_form = (first >= 0x80 && first < 0xC0) || (first >= 0xC0 && low <= 5);
    bool register_form = first >= 0xC7 && first <= 0xEF && low >= 7;
    if (memory_form && first < 0xC0 && low >= 8) code.push_back(0x10);   // (R+0x10)
    if (memory_form && first >= 0xC0) {
        switch (low) {
        case 0: code.push_back(0x40); break;
        case 1: code.insert(code.end(), {0x00, 0x30}); break;
        case 2: code.insert(code.end(), {0x00, 0x30, 0x00}); break;
        case 3: code.insert(code.end(), {0xE9, 0x10, 0x00}); break;   // (XDE+0x0010)
        default: code.push_back(0xE9); break;                         // XDE, step 2
        }
    }
    if (register_form && low == 7) code.push_back(0xE4);   // C, BC, XBC
    // The operation byte, or for a first-byte instruction its first immediate.
    code.push_back(uint8_t(op));
    while (code.size() < dis::max_instruction_length) code.push_back(uint8_t(random()));
    return code;
}
