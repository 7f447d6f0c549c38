// The two flag rules that are tables rather than formulas: the decimal
// adjust and the condition codes.
#include "cpu/flags.h"

uint8_t decimal_adjust(uint8_t a, uint8_t& f) {
    bool n = f & flag_n, c = f & flag_c, h = f & flag_h;
    bool low_digit_over = (a & 0x0F) >= 10;
    uint8_t d;
    bool new_c;
    if (n) {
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
        new_c = a >= 0x90;
        d = new_c ? 0x66 : 0x06;
    }
    uint8_t r = static_cast<uint8_t>(a + d);
    f = put_parity(put_sign_zero(f, r), r);
    f = put(f, flag_h, ((a ^ d ^ r) & 0x10) != 0);
    f = put(f, flag_c, new_c);
    return r;
}

bool condition_holds(unsigned cc, uint8_t f) {
    bool s = f & flag_s, z = f & flag_z, v = f & flag_v, c = f & flag_c;
    bool holds;
    switch (cc & 7) {
    case 0: holds = false; break;            // F / T
    case 1: holds = s != v; break;           // LT / GE
    case 2: holds = (s != v) || z; break;    // LE / GT
    case 3: holds = c || z; break;           // ULE / UGT
    case 4: holds = v; break;                // OV / NOV
    case 5: holds = s; break;                // MI / PL
    case 6: holds = z; break;                // Z / NZ
    default: holds = c; break;               // C / NC
    }
    // Codes 8-15 are the negations of codes 0-7.
    return (cc & 8) ? !holds : holds;
}
