// Mnemonics of the destination-memory group (first bytes B0-BF, F0-F5):
// stores, pops to memory, moves from a 16-bit address, LDA, the carry and
// single-bit operations on a memory byte, and JP/CALL/RET cc through an
// address. The memory operand comes first for the stores, as in the
// assembler's LD (mem),r.
#pragma once

#include "tests/support/asm.h"

namespace asm900 {

Bytes st_imm8(const Mem& m, uint8_t n);        // LD (mem),n
Bytes st_imm16(const Mem& m, uint16_t nn);     // LDW (mem),nn
Bytes pop_mem(const Mem& m);                   // POP (mem)
Bytes popw_mem(const Mem& m);                  // POPW (mem)
Bytes copy8(const Mem& m, uint16_t nn);        // LD (mem),(nn)
Bytes copy16(const Mem& m, uint16_t nn);       // LDW (mem),(nn)
Bytes lda(R16 r, const Mem& m);                // LDA R,mem
Bytes lda(R32 r, const Mem& m);                // LDA XR,mem
Bytes ldcf_a(const Mem& m);                    // LDCF A,(mem)
Bytes stcf_a(const Mem& m);                    // STCF A,(mem)
Bytes st(const Mem& m, R8 r);                  // LD (mem),r
Bytes st(const Mem& m, R16 r);                 // LDW (mem),R
Bytes st(const Mem& m, R32 r);                 // LDL (mem),XR
Bytes andcf(unsigned b, const Mem& m);         // ANDCF b,(mem)
Bytes orcf(unsigned b, const Mem& m);          // ORCF b,(mem)
Bytes ldcf(unsigned b, const Mem& m);          // LDCF b,(mem)
Bytes stcf(unsigned b, const Mem& m);          // STCF b,(mem)
Bytes res(unsigned b, const Mem& m);           // RES b,(mem)
Bytes set(unsigned b, const Mem& m);           // SET b,(mem)
Bytes chg(unsigned b, const Mem& m);           // CHG b,(mem)
Bytes bit(unsigned b, const Mem& m);           // BIT b,(mem)
Bytes jp(Cond cc, const Mem& m);               // JP cc,mem
Bytes call(Cond cc, const Mem& m);             // CALL cc,mem
Bytes ret(Cond cc, const Mem& m);              // RET cc (address bytes unused)

}  // namespace asm900
