// The flag rule that is a table rather than a formula: the decimal adjust.
#include "cpu/flags.h"

// Picks a correction from N, C, H and the digits of a, adds it modulo 256 and leaves N unchanged
// in f.
uint8_t decimal_adjust(uint8_t a, uint8_t& f) {
    bool n = f & flag_n, c = f & flag_c, h = f & flag_h;
    bool low_digit_over = (a & 0x0F) >= 10;
    uint8_t d;
    bool new_c;
    if (n) {
        // These are negated corrections: adding 0x9A takes away 0x66.
        d = c ? (h ? 0x9A : 0xA0) : (h ? 0xFA : 0x00);
        new_c = c;
    } else if (c) {
        d = (h || low_digit_over) ? 0x66 : 0x60;
        new_c = true;
    } else if (h) {
        new_c = a >= 0xA0;
        d = new_c ? 0x66 : 0x06;
    } else if (!low_digit_over) {
        new_c = a >= 0xA0;
        d = new_c ? 0x60 : 0x00;
    } else {
        // The low digit's +6 carries upward, so 0x9A + 0x66 gives 0x00 with C set.
        new_c = a >= 0x90;
        d = new_c ? 0x66 : 0x06;
    }
    uint8_t r = static_cast<uint8_t>(a + d);
    f = put_parity(put_sign_zero(f, r), r);
    f = put(f, flag_h, ((a ^ d ^ r) & 0x10) != 0);
    // The decimal carry chosen above, not the carry out of a + d.
    f = put(f, flag_c, new_c);
    return r;
}
