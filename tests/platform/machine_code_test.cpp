// Machine code on the machine: calls both ways between it and native routines, nested; the
// return forms routines declare; the clocks as virtual time (the LOOP calibration); HLT; A20;
// the exceptions' faults; the limits of headless runs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/key_event.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

void put(Machine& m, FarPtr at, std::initializer_list<std::uint8_t> bytes) {
    m.memory().write_bytes(at, std::vector<std::uint8_t>(bytes));
}

std::uint8_t in_kbc_output_port(Machine& m) {
    m.out8(0x64, 0xD0);
    return m.in8(0x60);
}

std::string fault_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const MachineFault& e) {
        return e.what();
    }
    return "(no fault)";
}

TEST(MachineCode, AndNativeRoutinesCallEachOtherNestedBothWays) {
    // A native INT 65h whose work calls INT 16h; INT 16h is hooked by machine code that counts
    // and chains to the native BIOS. The outer call is machine code too: INT 65h from code.
    Machine m;
    const FarPtr hook{0x5000, 0x0000};
    const FarPtr bios16 = m.vector(0x16);
    put(m, hook,
        {0x2E, 0xFF, 0x06, 0x20, 0x00,  // inc word [cs:0020h]
         0x9C,                          // pushf
         0x2E, 0xFF, 0x1E, 0x22, 0x00,  // call far [cs:0022h]
         0xCF});                        // iret
    m.memory().write16(hook.plus(0x22), bios16.offset);
    m.memory().write16(hook.plus(0x24), bios16.segment);
    m.set_vector(0x16, hook);
    m.set_vector(0x65, m.add_host_routine(
                           [](Machine& mm, Registers& r) {
                               Registers key = r;
                               key.ax = 0x0100;  // is a key waiting?
                               mm.interrupt(0x16, key);
                               r.bx = key.flag(Flag::Zero) ? 0x00 : 0x01;
                               r.cx = static_cast<std::uint16_t>(mm.nesting_depth());
                           },
                           ReturnForm::iret()));
    const FarPtr caller{0x6000, 0x0000};
    put(m, caller,
        {0xCD, 0x65,  // int 65h
         0x43,        // inc bx
         0xCB});      // retf
    m.keyboard().type(strokes_for_text("k"));
    m.idle(std::chrono::milliseconds(100));
    Registers r = m.caller_registers();
    m.far_call(caller, r);
    EXPECT_EQ(r.bx, 2) << "the key was seen through the hook, then INC BX ran";
    EXPECT_EQ(m.memory().read16(hook.plus(0x20)), 1);
    EXPECT_EQ(r.cx, 2) << "the routine ran inside the far call's machine code";
    EXPECT_EQ(r.sp, m.caller_registers().sp);
    EXPECT_EQ(m.nesting_depth(), 0);
}

TEST(MachineCode, SeesNativeRoutinesReturnAsTheyWereRegistered) {
    struct Case {
        ReturnForm form;
        std::initializer_list<std::uint8_t> call;  // how the code reaches it
    };
    const FarPtr routine{0x5000, 0x0010};
    const Case cases[] = {
        {ReturnForm::iret(), {0xCD, 0x66}},                                 // int 66h
        {ReturnForm::retf(), {0x9A, 0x10, 0x00, 0x00, 0x50}},               // call 5000:0010
        {ReturnForm::retf(2), {0x6A, 0x00, 0x9A, 0x10, 0x00, 0x00, 0x50}},  // push 0; call far
        {ReturnForm::ret(), {0xE8, 0x0D, 0x00}},  // call 0010h, from 5000:0000 (below)
    };
    for (const Case& c : cases) {
        Machine m;
        m.add_routine(
            routine, [](Machine&, Registers& r) { r.ax = 0x1234; }, c.form);
        m.set_vector(0x66, routine);
        FarPtr code{0x6000, 0x0000};
        if (c.form == ReturnForm::ret()) code = FarPtr{0x5000, 0x0000};
        std::vector<std::uint8_t> bytes(c.call);
        bytes.push_back(0x40);  // inc ax
        bytes.push_back(0xCB);  // retf
        m.memory().write_bytes(code, bytes);
        Registers r = m.caller_registers();
        m.far_call(code, r);
        EXPECT_EQ(r.ax, 0x1235);
        EXPECT_EQ(r.sp, m.caller_registers().sp);
    }
}

TEST(MachineCode, SixtyFiveThousandLoopPassesTakeTheProfilesBusyWait) {
    for (const MachineProfile& profile : {MachineProfile::at(), MachineProfile::xt()}) {
        Machine m(profile, Boot::Bare);
        put(m, FarPtr{0x1000, 0},
            {0xB9, 0x00, 0x00,  // mov cx, 0
             0xE2, 0xFE,        // loop $
             0xF4});            // hlt
        Registers r;
        r.cs = 0x1000;
        const PitClocks before = m.now();
        m.step(r, 65537 + 1);
        const auto took = (m.now() - before).count();
        const auto want = profile.busy_wait_65536_passes.count();
        EXPECT_NEAR(static_cast<double>(took), static_cast<double>(want), want * 0.001)
            << profile.name;
    }
}

TEST(MachineCode, BusyWaitingSeesTheTimerTickArrive) {
    // Code that spins on the BIOS tick count until it changes, then returns: the time it
    // took is that of the next tick, not less, not more than a pass of the loop.
    Machine m;
    put(m, FarPtr{0x6000, 0},
        {0xB8, 0x40, 0x00,        // mov ax, 0040h
         0x8E, 0xD8,              // mov ds, ax
         0xA1, 0x6C, 0x00,        // mov ax, [006Ch]
         0x3B, 0x06, 0x6C, 0x00,  // cmp ax, [006Ch]
         0x74, 0xFA,              // je $-4
         0xCB});                  // retf
    m.idle(kTickLength / 3);      // a third of the way into a tick
    const PitClocks start = m.now();
    Registers r = m.caller_registers();
    m.far_call(FarPtr{0x6000, 0}, r);
    const PitClocks took = m.now() - start;
    EXPECT_GT(took.count(), kTickLength.count() / 2);
    EXPECT_LT(took.count(), kTickLength.count());
}

TEST(MachineCode, HaltWaitsForTheNextInterruptAndHaltWithInterruptsOffIsAFault) {
    Machine m;
    put(m, FarPtr{0x6000, 0},
        {0xFB,    // sti
         0xF4,    // hlt: wakes at the next timer tick
         0xCB});  // retf
    const PitClocks start = m.now();
    Registers r = m.caller_registers();
    m.far_call(FarPtr{0x6000, 0}, r);
    EXPECT_GT(m.now(), start);
    EXPECT_LE((m.now() - start).count(), kTickLength.count() + 1000);

    put(m, FarPtr{0x6000, 0x10}, {0xFA, 0xF4, 0xCB});  // cli; hlt
    const std::string fault = fault_of([&] {
        Registers q = m.caller_registers();
        m.far_call(FarPtr{0x6000, 0x10}, q);
    });
    EXPECT_NE(fault.find("HLT at 6000:0011 with interrupts disabled"), std::string::npos) << fault;
}

TEST(MachineCode, A20IsOffAtBootAndTheKeyboardControllerSwitchesIt) {
    Machine at;
    EXPECT_FALSE(at.a20());
    // out 64h, D1h; out 60h, DFh (A20 on): then FFFF:0010 is the byte above 1 MiB.
    put(at, FarPtr{0x6000, 0},
        {0xB0, 0xD1, 0xE6, 0x64, 0xB0, 0xDF, 0xE6, 0x60, 0xB8, 0xFF, 0xFF, 0x8E,
         0xD8,                          // mov ax, FFFFh; mov ds, ax
         0xC6, 0x06, 0x10, 0x00, 0x77,  // mov byte [0010h], 77h
         0xCB});
    const std::uint8_t low = at.memory().read8(LinearAddress{0});
    Registers r = at.caller_registers();
    at.far_call(FarPtr{0x6000, 0}, r);
    EXPECT_TRUE(at.a20());
    EXPECT_EQ(at.memory().read8(LinearAddress{0}), low) << "the write went above 1 MiB";
    EXPECT_EQ(in_kbc_output_port(at) & 0x02, 0x02);

    Machine xt(MachineProfile::xt());
    xt.set_a20(true);
    EXPECT_FALSE(xt.a20()) << "the XT always wraps at 1 MiB";
}

TEST(MachineCode, ExceptionsOnTheBootedMachineAreFaultsThatNameTheInstruction) {
    struct Case {
        MachineProfile profile;
        std::initializer_list<std::uint8_t> code;
        const char* fault;
    };
    const Case cases[] = {
        {MachineProfile::at(), {0x0F, 0xFF}, "invalid opcode 0F FF at 6000:0000"},
        {MachineProfile::at(), {0x31, 0xDB, 0xF6, 0xF3}, "in div bl (F6 F3) at 6000:0002"},
        {MachineProfile::xt(), {0x31, 0xDB, 0xF6, 0xF3}, "divide error"},
        {MachineProfile::at(), {0xBB, 0xFF, 0xFF, 0x8B, 0x07}, "mov ax, word [ds:bx] (8B 07)"},
        {MachineProfile::at(), {0x0F, 0x01, 0xF0}, "LMSW sets PE (protected mode) at 6000:0000"},
        {MachineProfile::at(), {0x0F, 0x05}, "LOADALL at 6000:0000"},
    };
    for (const Case& c : cases) {
        Machine m(c.profile);
        put(m, FarPtr{0x6000, 0}, {0xB8, 0x01, 0x00});  // mov ax, 1 (for LMSW)
        m.memory().write_bytes(FarPtr{0x6000, 0}, std::vector<std::uint8_t>(c.code));
        const std::string fault = fault_of([&] {
            Registers r = m.caller_registers();
            r.ax = 1;
            m.far_call(FarPtr{0x6000, 0}, r);
        });
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_EQ(m.nesting_depth(), 0);
    }
}

TEST(MachineCode, AnEndlessLoopRunsUntilTheRunsLimit) {
    Machine m;
    put(m, FarPtr{0x6000, 0}, {0xEB, 0xFE});  // jmp $
    m.set_machine_code_limits(to_pit_clocks(std::chrono::seconds(2)), 0);
    const PitClocks start = m.now();
    const std::string by_time = fault_of([&] {
        Registers r = m.caller_registers();
        m.far_call(FarPtr{0x6000, 0}, r);
    });
    EXPECT_NE(by_time.find("virtual time without returning"), std::string::npos) << by_time;
    EXPECT_GE(m.now() - start, to_pit_clocks(std::chrono::seconds(2)));
    m.set_machine_code_limits(PitClocks{0}, 1000);
    const std::string by_count = fault_of([&] {
        Registers r = m.caller_registers();
        m.far_call(FarPtr{0x6000, 0}, r);
    });
    EXPECT_NE(by_count.find("1000 instructions"), std::string::npos) << by_count;
    EXPECT_EQ(m.nesting_depth(), 0);
}

// Machine code that the CPU interrupts itself for a key, and a keyboard handler that never
// gets to its end of interrupt: a fault ends the run inside the handler. IRQ 1 must not stay
// in service, or the keyboard would never interrupt again.
TEST(MachineCode, AFaultInsideAnInterruptTheCpuTookLeavesTheControllersSound) {
    struct Case {
        const char* handler;
        bool native;
    };
    for (const Case c : {Case{"machine code that loops", false}, Case{"a native fault", true}}) {
        Machine m;
        m.set_machine_code_limits(to_pit_clocks(std::chrono::milliseconds(200)), 0);
        const FarPtr bios_keyboard = m.vector(0x09);
        put(m, FarPtr{0x6000, 0}, {0xFB, 0xEB, 0xFE});           // sti; jmp $
        put(m, FarPtr{0x6000, 0x10}, {0xE4, 0x60, 0xEB, 0xFE});  // in al, 60h; jmp $
        m.set_vector(0x09, c.native ? m.add_host_routine([](Machine& mm, Registers&) {
            mm.in8(0x60);
            throw MachineFault("the handler gave up");
        })
                                    : FarPtr{0x6000, 0x10});
        m.keyboard().type(strokes_for_text("a"));
        const std::string fault = fault_of([&] {
            Registers r = m.caller_registers();
            m.far_call(FarPtr{0x6000, 0}, r);
        });
        EXPECT_NE(fault, "(no fault)") << c.handler;
        EXPECT_EQ(m.pic().state().in_service, 0) << c.handler;
        EXPECT_EQ(m.nesting_depth(), 0) << c.handler;
        // The next key comes through to the BIOS as ever.
        m.set_vector(0x09, bios_keyboard);
        m.keyboard().type(strokes_for_text("b"));
        m.idle(std::chrono::milliseconds(200));
        EXPECT_EQ(call_int(m, 0x16, 0x0000).al(), 'b') << c.handler;
    }
}

}  // namespace
}  // namespace tsrdesk::platform
