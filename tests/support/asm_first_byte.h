// Mnemonics of the first-byte instructions: stack operations on SR and
// registers, immediate loads, flag and bank control, the interrupt mask,
// jumps, calls, returns and the software interrupts. Register operands are
// the 3-bit fields of the current bank.
#pragma once

#include "tests/support/asm.h"

namespace asm900 {

Bytes nop();                                 // NOP
Bytes push_sr();                             // PUSH SR
Bytes pop_sr();                              // POP SR
Bytes ei(uint8_t n);                         // EI n (EI 7 masks every level)
Bytes reti();                                // RETI
Bytes ld_n(uint8_t address, uint8_t n);      // LD (n),n
Bytes push_n(uint8_t n);                     // PUSH n
Bytes ldw_n(uint8_t address, uint16_t nn);   // LDW (n),nn
Bytes pushw(uint16_t nn);                    // PUSHW nn
Bytes incf();                                // INCF
Bytes decf();                                // DECF
Bytes ret();                                 // RET
Bytes retd(int16_t dd);                      // RETD dd
Bytes rcf();                                 // RCF
Bytes scf();                                 // SCF
Bytes ccf();                                 // CCF
Bytes zcf();                                 // ZCF
Bytes push_a();                              // PUSH A
Bytes pop_a();                               // POP A
Bytes ldf(uint8_t n);                        // LDF n
Bytes push_f();                              // PUSH F
Bytes pop_f();                               // POP F
Bytes jp16(uint16_t nn);                     // JP nn
Bytes jp24(uint32_t nnn);                    // JP nnn
Bytes call16(uint16_t nn);                   // CALL nn
Bytes call24(uint32_t nnn);                  // CALL nnn
Bytes calr(int16_t dd);                      // CALR dd (relative to the next instruction)
Bytes ld(R8 r, uint8_t n);                   // LD r,n
Bytes push(R16 r);                           // PUSH rr
Bytes ld(R16 r, uint16_t nn);                // LD rr,nn
Bytes push(R32 r);                           // PUSH xrr
Bytes ld(R32 r, uint32_t nnnn);              // LD xrr,nnnn
Bytes pop(R16 r);                            // POP rr
Bytes pop(R32 r);                            // POP xrr
Bytes jr(Cond cc, int8_t d);                 // JR cc,d (relative to the next instruction)
Bytes jrl(Cond cc, int16_t dd);              // JRL cc,dd
Bytes swi(unsigned n);                       // SWI n, n = 0-7

}  // namespace asm900
