// The clock tables: Intel's figures for each form, 80286 real mode and 8086/8088, as constants
// the handlers of each model fold into their code. Where a figure varies with the data (a
// multiply's operand bits, a divide), the table holds a typical value. Internal to cpu/.
#pragma once

#include <initializer_list>

#include "cpu/clocks.h"

namespace tsrdesk::cpu {

namespace clock_tables {

struct Row {
    std::initializer_list<unsigned> opcodes;
    FormClocks clocks;
};

constexpr void fill(ClockTable& t, std::initializer_list<Row> rows) {
    for (const Row& row : rows)
        for (const unsigned op : row.opcodes)
            t.op[op] = row.clocks;
}

// The eight ALU rows 00-3D, each as r/m,reg / reg,r/m / acc,imm.
constexpr void fill_alu(ClockTable& t, FormClocks to_rm, FormClocks to_reg, FormClocks cmp_rm,
                        FormClocks cmp_reg, std::uint8_t acc_imm) {
    for (unsigned row = 0; row < 8; ++row) {
        const bool cmp = row == 7;
        const unsigned base = row * 8;
        t.op[base] = t.op[base + 1] = cmp ? cmp_rm : to_rm;
        t.op[base + 2] = t.op[base + 3] = cmp ? cmp_reg : to_reg;
        t.op[base + 4] = t.op[base + 5] = FormClocks{acc_imm, acc_imm};
    }
}

constexpr void fill_group(ClockTable& t, Group g, std::initializer_list<FormClocks> by_reg) {
    unsigned reg = 0;
    for (const FormClocks& f : by_reg)
        t.group[static_cast<unsigned>(g)][reg++] = f;
}
constexpr void fill_group_all(ClockTable& t, Group g, FormClocks f) {
    t.group[static_cast<unsigned>(g)].fill(f);
}

constexpr ClockTable make_286() {
    ClockTable t;
    t.op.fill(FormClocks{2, 2});
    fill_alu(t, {2, 7}, {2, 7}, {2, 7}, {2, 6}, 3);
    // 80286 Programmer's Reference, real-mode column. Jumps and calls count 7 + m, where m is
    // the components of the next instruction; m = 2 is taken throughout.
    fill(t, {
                {{0x06, 0x0E, 0x16, 0x1E}, {3, 3}},                          // PUSH sreg
                {{0x07, 0x17, 0x1F}, {5, 5}},                                // POP sreg
                {{0x27, 0x2F, 0x37, 0x3F}, {3, 3}},                          // DAA DAS AAA AAS
                {{0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}, {0, 0}},        // prefixes
                {{0x60}, {17, 17}},                                          // PUSHA
                {{0x61}, {19, 19}},                                          // POPA
                {{0x62}, {13, 13}},                                          // BOUND
                {{0x68, 0x6A}, {3, 3}},                                      // PUSH imm
                {{0x69, 0x6B}, {21, 24}},                                    // IMUL r, r/m, imm
                {{0x6C, 0x6D, 0x6E, 0x6F}, {5, 5}},                          // INS OUTS
                {{0x84, 0x85}, {2, 6}},                                      // TEST r/m, reg
                {{0x86, 0x87}, {3, 5}},                                      // XCHG
                {{0x88, 0x89}, {2, 3}},                                      // MOV r/m, reg
                {{0x8A, 0x8B}, {2, 5}},                                      // MOV reg, r/m
                {{0x8C}, {2, 3}},                                            // MOV r/m, sreg
                {{0x8D}, {3, 3}},                                            // LEA
                {{0x8E}, {2, 5}},                                            // MOV sreg, r/m
                {{0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97}, {3, 3}},  // NOP, XCHG AX
                {{0x98, 0x99}, {2, 2}},                                      // CBW CWD
                {{0x9A}, {15, 15}},                                          // CALL far
                {{0x9B}, {3, 3}},                                            // WAIT
                {{0x9C}, {3, 3}},                                            // PUSHF
                {{0x9D}, {5, 5}},                                            // POPF
                {{0x9E, 0x9F}, {2, 2}},                                      // SAHF LAHF
                {{0xA0, 0xA1}, {5, 5}},                                      // MOV acc, moffs
                {{0xA2, 0xA3}, {3, 3}},                                      // MOV moffs, acc
                {{0xA4, 0xA5}, {5, 5}},                                      // MOVS
                {{0xA6, 0xA7}, {8, 8}},                                      // CMPS
                {{0xA8, 0xA9}, {3, 3}},                                      // TEST acc, imm
                {{0xAA, 0xAB}, {3, 3}},                                      // STOS
                {{0xAC, 0xAD}, {5, 5}},                                      // LODS
                {{0xAE, 0xAF}, {7, 7}},                                      // SCAS
                {{0xC2, 0xC3}, {13, 13}},                                    // RET near
                {{0xC4, 0xC5}, {7, 7}},                                      // LES LDS
                {{0xC6, 0xC7}, {2, 3}},                                      // MOV r/m, imm
                {{0xC8}, {11, 11}},                                          // ENTER
                {{0xC9}, {5, 5}},                                            // LEAVE
                {{0xCA, 0xCB}, {17, 17}},                                    // RET far
                {{0xCC}, {25, 25}},                                          // INT 3
                {{0xCD}, {25, 25}},                                          // INT n
                {{0xCE}, {3, 3}},                                            // INTO (not taken)
                {{0xCF}, {19, 19}},                                          // IRET
                {{0xD4}, {16, 16}},                                          // AAM
                {{0xD5}, {14, 14}},                                          // AAD
                {{0xD6}, {2, 2}},                                            // SALC
                {{0xD7}, {5, 5}},                                            // XLAT
                {{0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF}, {9, 9}},  // ESC
                {{0xE0, 0xE1, 0xE2}, {4, 4}},        // LOOPNE LOOPE LOOP (not taken)
                {{0xE3}, {4, 4}},                    // JCXZ (not taken)
                {{0xE4, 0xE5, 0xEC, 0xED}, {5, 5}},  // IN
                {{0xE6, 0xE7, 0xEE, 0xEF}, {3, 3}},  // OUT
                {{0xE8}, {9, 9}},                    // CALL near
                {{0xE9, 0xEB}, {9, 9}},              // JMP near, short
                {{0xEA}, {13, 13}},                  // JMP far
                {{0xF4}, {2, 2}},                    // HLT
                {{0xFA}, {3, 3}},                    // CLI
            });
    for (unsigned op = 0x40; op < 0x50; ++op)
        t.op[op] = {2, 2};  // INC DEC reg
    for (unsigned op = 0x50; op < 0x58; ++op)
        t.op[op] = {3, 3};  // PUSH reg
    for (unsigned op = 0x58; op < 0x60; ++op)
        t.op[op] = {5, 5};  // POP reg
    for (unsigned op = 0x70; op < 0x80; ++op)
        t.op[op] = {3, 3};  // Jcc not taken
    for (unsigned op = 0xB0; op < 0xC0; ++op)
        t.op[op] = {2, 2};  // MOV reg, imm
    t.jump_taken = 6;       // 7 + m in all, 3 of them charged as not taken
    t.loop_taken = 6;       // LOOP: 8 + m
    t.int_taken = 22;       // INTO taken: 24 + m
    t.interrupt = 25;
    t.rep_start = 5;
    t.rep_pass = {4, 9, 8, 4, 3, 4, 4};  // MOVS CMPS SCAS LODS STOS INS OUTS
    t.shift_per_bit = 1;
    t.enter_per_level = 4;
    t.system = 12;

    for (const Group g : {Group::G80, Group::G81, Group::G82, Group::G83})
        fill_group(t, g, {{3, 7}, {3, 7}, {3, 7}, {3, 7}, {3, 7}, {3, 7}, {3, 7}, {3, 7}});
    fill_group(t, Group::G8F, {{5, 5}});
    fill_group_all(t, Group::GC6, {2, 3});
    fill_group_all(t, Group::GC7, {2, 3});
    for (const Group g : {Group::GC0, Group::GC1, Group::GD2, Group::GD3})
        fill_group_all(t, g, {5, 8});
    for (const Group g : {Group::GD0, Group::GD1})
        fill_group_all(t, g, {1, 6});  // 2 / 7 with the one bit of shift_per_bit
    fill_group(t, Group::GF6,
               {{3, 6}, {3, 6}, {2, 7}, {2, 7}, {13, 16}, {13, 16}, {14, 17}, {17, 20}});
    fill_group(t, Group::GF7,
               {{3, 6}, {3, 6}, {2, 7}, {2, 7}, {21, 24}, {21, 24}, {22, 25}, {25, 28}});
    fill_group(t, Group::GFE_FF,
               {{2, 7}, {2, 7}, {9, 13}, {18, 18}, {9, 13}, {17, 17}, {5, 5}, {5, 5}});
    // [BP+DI+disp] and the other base + index + displacement forms take one clock more.
    for (unsigned mod = 1; mod <= 2; ++mod)
        for (unsigned rm = 0; rm < 4; ++rm)
            t.ea[mod][rm] = 1;
    return t;
}

constexpr ClockTable make_8086() {
    ClockTable t;
    t.op.fill(FormClocks{2, 2});
    // 8086 family user's manual. Memory forms add the effective-address time (ea below).
    fill_alu(t, {3, 16}, {3, 9}, {3, 9}, {3, 9}, 4);
    fill(t, {
                {{0x06, 0x0E, 0x16, 0x1E}, {10, 10}},                        // PUSH sreg
                {{0x07, 0x0F, 0x17, 0x1F}, {8, 8}},                          // POP sreg
                {{0x27, 0x2F, 0x37, 0x3F}, {4, 4}},                          // DAA DAS AAA AAS
                {{0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF1, 0xF2, 0xF3}, {2, 2}},  // prefixes
                {{0x84, 0x85}, {3, 9}},                                      // TEST r/m, reg
                {{0x86, 0x87}, {4, 17}},                                     // XCHG
                {{0x88, 0x89}, {2, 9}},                                      // MOV r/m, reg
                {{0x8A, 0x8B}, {2, 8}},                                      // MOV reg, r/m
                {{0x8C}, {2, 9}},                                            // MOV r/m, sreg
                {{0x8D}, {2, 2}},                                            // LEA
                {{0x8E}, {2, 8}},                                            // MOV sreg, r/m
                {{0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97}, {3, 3}},
                {{0x98}, {2, 2}},                      // CBW
                {{0x99}, {5, 5}},                      // CWD
                {{0x9A}, {28, 28}},                    // CALL far
                {{0x9B}, {3, 3}},                      // WAIT
                {{0x9C}, {10, 10}},                    // PUSHF
                {{0x9D}, {8, 8}},                      // POPF
                {{0x9E, 0x9F}, {4, 4}},                // SAHF LAHF
                {{0xA0, 0xA1, 0xA2, 0xA3}, {10, 10}},  // MOV acc, moffs and back
                {{0xA4, 0xA5}, {18, 18}},              // MOVS
                {{0xA6, 0xA7}, {22, 22}},              // CMPS
                {{0xA8, 0xA9}, {4, 4}},                // TEST acc, imm
                {{0xAA, 0xAB}, {11, 11}},              // STOS
                {{0xAC, 0xAD}, {12, 12}},              // LODS
                {{0xAE, 0xAF}, {15, 15}},              // SCAS
                {{0xC0, 0xC2}, {12, 12}},              // RET n
                {{0xC1, 0xC3}, {8, 8}},                // RET
                {{0xC4, 0xC5}, {16, 16}},              // LES LDS
                {{0xC6, 0xC7}, {4, 10}},               // MOV r/m, imm
                {{0xC8, 0xCA}, {17, 17}},              // RETF n
                {{0xC9, 0xCB}, {18, 18}},              // RETF
                {{0xCC}, {52, 52}},                    // INT 3
                {{0xCD}, {51, 51}},                    // INT n
                {{0xCE}, {4, 4}},                      // INTO (not taken)
                {{0xCF}, {24, 24}},                    // IRET
                {{0xD4}, {83, 83}},                    // AAM
                {{0xD5}, {60, 60}},                    // AAD
                {{0xD6}, {4, 4}},                      // SALC
                {{0xD7}, {11, 11}},                    // XLAT
                {{0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF}, {2, 8}},  // ESC
                {{0xE0}, {5, 5}},                                            // LOOPNE (not taken)
                {{0xE1}, {6, 6}},                                            // LOOPE
                {{0xE2}, {5, 5}},                                            // LOOP
                {{0xE3}, {6, 6}},                                            // JCXZ
                {{0xE4, 0xE5, 0xE6, 0xE7}, {10, 10}},                        // IN/OUT port
                {{0xEC, 0xED, 0xEE, 0xEF}, {8, 8}},                          // IN/OUT DX
                {{0xE8}, {19, 19}},                                          // CALL near
                {{0xE9, 0xEA, 0xEB}, {15, 15}},                              // JMP near, far, short
                {{0xF4}, {2, 2}},                                            // HLT
            });
    for (unsigned op = 0x40; op < 0x50; ++op)
        t.op[op] = {2, 2};
    for (unsigned op = 0x50; op < 0x58; ++op)
        t.op[op] = {11, 11};
    for (unsigned op = 0x58; op < 0x60; ++op)
        t.op[op] = {8, 8};
    for (unsigned op = 0x60; op < 0x80; ++op)
        t.op[op] = {4, 4};  // Jcc (and the 60-6F aliases) not taken
    for (unsigned op = 0xB0; op < 0xC0; ++op)
        t.op[op] = {4, 4};
    t.jump_taken = 12;  // 16 taken
    t.loop_taken = 12;  // LOOP 17; LOOPE 18, LOOPNE 19 and JCXZ 18 are near enough
    t.int_taken = 49;
    t.interrupt = 61;
    t.rep_start = 9;
    t.rep_pass = {17, 22, 15, 13, 10, 17, 17};
    t.shift_per_bit = 4;
    t.system = 2;

    for (const Group g : {Group::G80, Group::G81, Group::G82, Group::G83})
        fill_group(t, g, {{4, 17}, {4, 17}, {4, 17}, {4, 17}, {4, 17}, {4, 17}, {4, 17}, {4, 10}});
    fill_group_all(t, Group::G8F, {8, 17});
    fill_group_all(t, Group::GC6, {4, 10});
    fill_group_all(t, Group::GC7, {4, 10});
    for (const Group g : {Group::GD0, Group::GD1})
        fill_group_all(t, g, {0, 11});  // 2 / 15 with shift_per_bit for the one bit
    for (const Group g : {Group::GD2, Group::GD3})
        fill_group_all(t, g, {8, 20});
    fill_group(t, Group::GF6,
               {{5, 11}, {5, 11}, {3, 16}, {3, 16}, {74, 80}, {89, 95}, {85, 91}, {106, 112}});
    fill_group(
        t, Group::GF7,
        {{5, 11}, {5, 11}, {3, 16}, {3, 16}, {126, 132}, {141, 147}, {153, 159}, {174, 180}});
    fill_group(t, Group::GFE_FF,
               {{3, 15}, {3, 15}, {16, 21}, {37, 37}, {11, 18}, {24, 24}, {11, 16}, {11, 16}});
    // Effective-address clocks by mod and rm: BX+SI / BP+DI 7, BX+DI / BP+SI 8, one register
    // 5, a displacement 6 (mod 0 rm 6); with a displacement 11, 12 and 9.
    t.ea[0] = {7, 8, 8, 7, 5, 5, 6, 5};
    t.ea[1] = {11, 12, 12, 11, 9, 9, 9, 9};
    t.ea[2] = {11, 12, 12, 11, 9, 9, 9, 9};
    t.segment_override_ea = 2;
    return t;
}

}  // namespace clock_tables

inline constexpr ClockTable kClocks286 = clock_tables::make_286();
inline constexpr ClockTable kClocks8086 = clock_tables::make_8086();
// The table of the 286 (kIs286) or of the 8086 and 8088.
template <bool kIs286>
inline constexpr const ClockTable& kClocks = kIs286 ? kClocks286 : kClocks8086;

}  // namespace tsrdesk::cpu
