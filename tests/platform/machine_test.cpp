// Routine frames: software and hardware interrupts, far calls, chaining, faults, unwinding.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/memory_map.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;
using testing::unending_wait_message;

TEST(Interrupt, PushesFrameClearsIfAndReturnsLikeIret) {
    Machine m;
    Registers seen;
    std::vector<std::uint16_t> stack_words;
    const FarPtr handler = m.add_host_routine([&](Machine& mm, Registers& r) {
        seen = r;
        for (int i = 0; i < 3; ++i)
            stack_words.push_back(mm.memory().read16(r.stack_top().plus(2 * i)));
        r.ax = 0x1234;
        r.set_flag(Flag::Carry, true);  // lost: IRET restores the caller's flags
    });
    m.set_vector(0x61, handler);
    Registers r = m.caller_registers();
    r.ip = 0x4321;
    r.set_flag(Flag::Trap, true);
    const Registers before = r;
    m.interrupt(0x61, r);

    EXPECT_FALSE(seen.flag(Flag::Interrupt));
    EXPECT_FALSE(seen.flag(Flag::Trap));
    EXPECT_EQ(seen.sp, before.sp - 6);
    EXPECT_EQ((FarPtr{seen.cs, seen.ip}), handler);
    EXPECT_EQ(stack_words, (std::vector<std::uint16_t>{0x4321, before.cs, before.flags}));
    Registers expected = before;
    expected.ax = 0x1234;
    EXPECT_EQ(r, expected);
}

// The frame of IP, CS and FLAGS goes below SS:SP as the 8086 writes it: offsets wrap inside
// the stack segment and addresses at 1 MiB. The handler finds the words at its SS:SP, and the
// caller gets its registers back, wherever the frame lies.
TEST(Interrupt, FrameWrapsAtTheSegmentEndAndAt1MiB) {
    struct Case {
        std::uint16_t ss, sp;
    };
    const Case cases[] = {{0x2000, 0x0006}, {0x2000, 0x0004}, {0x2000, 0x0002},
                          {0x2000, 0x0000}, {0xFFFF, 0x0010}, {0xFFFF, 0x0012},
                          {0xFFFF, 0x0014}, {0xFFFF, 0x0016}, {0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        Machine m;
        std::vector<std::uint16_t> words;
        std::uint16_t handler_sp = 0;
        m.set_vector(0x61, m.add_host_routine([&](Machine& mm, Registers& r) {
            handler_sp = r.sp;
            for (int i = 0; i < 3; ++i)
                words.push_back(mm.memory().read16(r.stack_top().plus(2 * i)));
        }));
        Registers r = m.caller_registers();
        r.ss = c.ss;
        r.sp = c.sp;
        r.ip = 0x4321;
        const Registers before = r;
        m.interrupt(0x61, r);
        EXPECT_EQ(handler_sp, static_cast<std::uint16_t>(c.sp - 6)) << c.ss << ":" << c.sp;
        EXPECT_EQ(words, (std::vector<std::uint16_t>{0x4321, before.cs, before.flags}))
            << c.ss << ":" << c.sp;
        EXPECT_EQ(r, before) << c.ss << ":" << c.sp;
        // A far call leaves two words.
        words.clear();
        const FarPtr far = m.add_host_routine([&](Machine& mm, Registers& rr) {
            for (int i = 0; i < 2; ++i)
                words.push_back(mm.memory().read16(rr.stack_top().plus(2 * i)));
        });
        m.far_call(far, r);
        EXPECT_EQ(words, (std::vector<std::uint16_t>{0x4321, before.cs})) << c.ss << ":" << c.sp;
        EXPECT_EQ(r, before) << c.ss << ":" << c.sp;
    }
}

TEST(Interrupt, HandlerReportsThroughSavedFlags) {
    Machine m;
    m.set_vector(0x62, m.add_host_routine([](Machine& mm, Registers& r) {
        mm.set_returned_flag(r, Flag::Carry, true);
        mm.set_returned_flag(r, Flag::Zero, false);
    }));
    const Registers r = call_int(m, 0x62, [](Registers& rr) { rr.set_flag(Flag::Zero, true); });
    EXPECT_TRUE(r.flag(Flag::Carry));
    EXPECT_FALSE(r.flag(Flag::Zero));
    EXPECT_TRUE(r.flag(Flag::Interrupt));
}

TEST(FarCall, PushesReturnAddressAndKeepsFlags) {
    Machine m;
    Registers seen;
    const FarPtr routine = m.add_host_routine([&](Machine&, Registers& r) {
        seen = r;
        r.bx = 0xBEEF;
    });
    Registers r = m.caller_registers();
    const Registers before = r;
    m.far_call(routine, r);
    EXPECT_EQ(seen.sp, before.sp - 4);
    EXPECT_TRUE(seen.flag(Flag::Interrupt));
    EXPECT_EQ(r.bx, 0xBEEF);
    EXPECT_EQ(r.sp, before.sp);
    EXPECT_EQ((FarPtr{r.cs, r.ip}), (FarPtr{before.cs, before.ip}));
}

TEST(Interrupt, ChainsToThePreviousHandler) {
    Machine m;
    std::vector<std::string> order;
    m.set_vector(0x61, m.add_host_routine([&](Machine& mm, Registers& r) {
        order.push_back("first");
        r.ax += 1;
        mm.set_returned_flag(r, Flag::Carry, true);  // the old handler reports in CF
    }));
    const FarPtr previous = m.vector(0x61);
    m.set_vector(0x61, m.add_host_routine([&, previous](Machine& mm, Registers& r) {
        order.push_back("hook");
        // What a real hook does: PUSHF, CALL FAR previous, which returns with IRET.
        mm.chain(previous, r);
        EXPECT_TRUE(r.flag(Flag::Carry)) << "the chained handler's flags come back";
        r.ax += 10;
    }));
    Registers in = m.caller_registers();
    in.ip = 0x1234;
    Registers r = in;
    m.interrupt(0x61, r);
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "first"}));
    EXPECT_EQ(r.ax, 11);
    in.ax = 11;
    EXPECT_EQ(r, in) << "the stack is balanced: the caller gets its IP, CS, SP and flags back";
}

TEST(MachineFault, NamesTheVectorOrPointerWithoutRoutine) {
    Machine m;
    Registers r = m.caller_registers();
    try {
        m.interrupt(0x60, r);
        FAIL() << "expected a fault";
    } catch (const MachineFault& e) {
        EXPECT_NE(std::string(e.what()).find("INT 60h"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("0000:0000"), std::string::npos) << e.what();
    }
    EXPECT_EQ(r, m.caller_registers()) << "a fault before the call leaves the registers alone";
}

TEST(MachineFault, EndlessRecursionIsCaught) {
    Machine m;
    m.set_vector(0x65,
                 m.add_host_routine([](Machine& mm, Registers& r) { mm.interrupt(0x65, r); }));
    Registers r = m.caller_registers();
    EXPECT_THROW(m.interrupt(0x65, r), MachineFault);
    EXPECT_EQ(m.nesting_depth(), 0);
    EXPECT_EQ(r, m.caller_registers());
}

// A loop on a routine that answers at once never lets time pass, so nothing scheduled can end
// it: past the profile's limit of calls it is a fault. Calls from outside start the count
// afresh, and calls that take time never reach it.
TEST(MachineFault, CallsInALoopWithoutTimePassingAreCaught) {
    MachineProfile p = MachineProfile::at();
    p.max_calls_without_time = 1000;
    Machine m(p);
    const FarPtr at_once = m.add_host_routine([](Machine&, Registers&) {});
    m.set_vector(0x67, at_once);
    const auto looping = [&](bool takes_time, int calls) {
        return m.add_host_routine([=](Machine& mm, Registers& r) {
            for (int i = 0; i < calls; ++i) {
                Registers inner = r;
                mm.interrupt(0x67, inner);
                if (takes_time) mm.elapse(PitClocks{1});
            }
        });
    };
    m.set_vector(0x66, looping(false, 1'000'000'000));
    const std::string why = unending_wait_message([&] { call_int(m, 0x66, 0x0000); });
    EXPECT_NE(why.find("without virtual time passing"), std::string::npos) << why;
    EXPECT_EQ(m.nesting_depth(), 0);
    for (int i = 0; i < 3000; ++i)
        call_int(m, 0x67, 0x0000);
    m.set_vector(0x66, looping(true, 3000));
    EXPECT_NO_THROW(call_int(m, 0x66, 0x0000));
    m.set_vector(0x66, looping(false, 900));
    EXPECT_NO_THROW(call_int(m, 0x66, 0x0000));
}

// The limit holds to the call, whatever came before: an outer call, a program's entry and an
// idle CPU each start the count afresh, so calls before them at the same moment, which left
// the count part-used, never shorten it. The limit's calls pass, the one after them is caught.
TEST(MachineFault, TheLimitOfCallsWithoutTimeIsExactWhateverCameBefore) {
    MachineProfile p = MachineProfile::at();
    p.max_calls_without_time = 100;
    Machine m(p);
    m.set_vector(0x67, m.add_host_routine([](Machine&, Registers&) {}));
    const auto nested_calls = [](Machine& mm, const Registers& r, int calls) {
        for (int i = 0; i < calls; ++i) {
            Registers inner = r;
            mm.interrupt(0x67, inner);
        }
    };
    int calls = 0;
    m.set_vector(
        0x66, m.add_host_routine([&](Machine& mm, Registers& r) { nested_calls(mm, r, calls); }));
    // Leaves the count part-used at the moment it returns.
    m.set_vector(0x68, m.add_host_routine([&](Machine& mm, Registers& r) {
        nested_calls(mm, r, 100);
        mm.elapse(PitClocks{1});
        nested_calls(mm, r, 50);
    }));
    calls = 100;
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(call_int(m, 0x66, 0)) << "outer call " << i;
    calls = 101;
    EXPECT_THROW(call_int(m, 0x66, 0), UnendingWait);

    class Caller : public Program {
      public:
        explicit Caller(std::function<void(Machine&, Registers&)> body) : body_(std::move(body)) {}
        std::string name() const override { return "CALLER"; }
        std::vector<std::uint8_t> image() const override { return {0xC3}; }
        void start(Machine& mm, Registers& r) override { body_(mm, r); }

      private:
        std::function<void(Machine&, Registers&)> body_;
    };
    call_int(m, 0x68, 0);
    EXPECT_NO_THROW(m.load(
        std::make_unique<Caller>([&](Machine& mm, Registers& r) { nested_calls(mm, r, 100); })));

    // The timer's interrupt, open when the CPU goes idle, is taken at that moment: it is the
    // first of the calls.
    m.set_vector(0x08, m.add_host_routine([&](Machine& mm, Registers& r) {
        nested_calls(mm, r, 99);
        mm.pic().write_port(0x20, 0x20);
    }));
    call_int(m, 0x68, 0);
    m.pic().raise(0);
    EXPECT_NO_THROW(m.idle(PitClocks{1}));
    EXPECT_EQ(m.nesting_depth(), 0);
}

// An event that schedules another at its own moment, again and again, never lets time pass:
// past the same limit it is a fault, not a run that never ends. A long chain of events that
// each take a step forward is fine.
TEST(MachineFault, EventsThatRescheduleAtOnceAreCaught) {
    MachineProfile p = MachineProfile::at();
    p.max_calls_without_time = 1000;
    for (const PitClocks step : {PitClocks{0}, PitClocks{1}}) {
        Machine m(p);
        int runs = 0;
        std::function<void()> again = [&] {
            if (++runs < 5000) m.schedule(m.now() + step, again);
        };
        m.schedule(m.now(), again);
        if (step == PitClocks{0}) {
            const std::string why =
                unending_wait_message([&] { m.idle(std::chrono::milliseconds(1)); });
            EXPECT_NE(why.find("in a row at one moment"), std::string::npos) << why;
        } else {
            EXPECT_NO_THROW(m.idle(std::chrono::milliseconds(10)));
            EXPECT_EQ(runs, 5000);
        }
        EXPECT_EQ(m.nesting_depth(), 0);
    }
}

// A timer hook that takes longer than a tick finds the next tick waiting each time it
// returns, so the code it interrupted never runs again: after many such interrupts in a row it
// is a fault, not a run that never ends. A hook that keeps up is fine.
TEST(MachineFault, AHandlerSlowerThanItsInterruptIsCaught) {
    for (const bool slow : {true, false}) {
        Machine m;
        m.set_vector(0x1C, m.add_host_routine([slow](Machine& mm, Registers&) {
            mm.elapse(slow ? kTickLength * 3 : kTickLength / 4);
        }));
        if (slow) {
            const std::string why = unending_wait_message([&] { m.idle(std::chrono::seconds(1)); });
            EXPECT_NE(why.find("IRQ 0 has been taken"), std::string::npos) << why;
        } else {
            EXPECT_NO_THROW(m.idle(std::chrono::seconds(1)));
        }
        EXPECT_EQ(m.nesting_depth(), 0);
        EXPECT_EQ(m.pic().state().in_service, 0);
    }
}

TEST(Unwinding, RestoresRegistersPicAndDepthAtTheCatch) {
    Machine m;
    struct Resume {};
    // A handler on the timer that throws from inside a nested software interrupt, while the
    // timer interrupt is still in service.
    m.set_vector(0x66, m.add_host_routine([](Machine&, Registers&) { throw Resume{}; }));
    m.set_vector(0x1C, m.add_host_routine([](Machine& mm, Registers& r) {
        Registers inner = r;
        mm.interrupt(0x66, inner);
    }));
    Registers catcher = m.caller_registers();
    catcher.sp = 0x0700;
    const Registers before = catcher;
    const Pic::State pic_before = m.pic().state();
    m.set_vector(0x67, m.add_host_routine([&](Machine& mm, Registers& r) {
        r.set_flag(Flag::Interrupt, true);
        mm.elapse(kTickLength * 2);  // the tick arrives in here
    }));
    EXPECT_THROW(m.interrupt(0x67, catcher), Resume);
    EXPECT_EQ(catcher, before);
    EXPECT_EQ(m.nesting_depth(), 0);
    EXPECT_EQ(m.pic().state().in_service, pic_before.in_service);
    // The machine goes on: the next ticks are taken normally.
    m.set_vector(0x1C, FarPtr{memory_map::kBiosSegment, 0xFF53});
    const std::uint32_t ticks = m.memory().read32(FarPtr{0x40, 0x6C});
    m.idle(kTickLength * 3);
    EXPECT_EQ(m.memory().read32(FarPtr{0x40, 0x6C}), ticks + 3);
}

TEST(HardwareInterrupt, TakenOnlyWithIfSetAndInPriorityOrder) {
    Machine m;
    std::vector<int> taken;
    m.set_vector(0x08, m.add_host_routine([&](Machine& mm, Registers&) {
        taken.push_back(0);
        mm.out8(0x20, 0x20);
    }));
    m.set_vector(0x09, m.add_host_routine([&](Machine& mm, Registers&) {
        taken.push_back(1);
        mm.out8(0x20, 0x20);
    }));
    Registers r = m.caller_registers();
    m.set_vector(0x68, m.add_host_routine([&](Machine& mm, Registers& rr) {
        mm.pic().raise(1);
        mm.pic().raise(0);
        mm.elapse(PitClocks{10});  // IF is clear inside an interrupt: nothing is taken
        EXPECT_TRUE(taken.empty());
        rr.set_flag(Flag::Interrupt, true);
        mm.elapse(PitClocks{10});
    }));
    m.interrupt(0x68, r);
    EXPECT_EQ(taken, (std::vector<int>{0, 1}));
}

TEST(HardwareInterrupt, LowerPriorityWaitsForEoiOfHigher) {
    Machine m;
    std::vector<std::string> events;
    m.set_vector(0x08, m.add_host_routine([&](Machine& mm, Registers& r) {
        events.push_back("timer");
        r.set_flag(Flag::Interrupt, true);
        mm.pic().raise(1);
        mm.elapse(PitClocks{5});  // IRQ 1 is blocked: IRQ 0 is in service
        events.push_back("timer eoi");
        mm.out8(0x20, 0x20);
        mm.elapse(PitClocks{5});  // now it nests
        events.push_back("timer end");
    }));
    m.set_vector(0x09, m.add_host_routine([&](Machine& mm, Registers&) {
        events.push_back("keyboard");
        mm.out8(0x20, 0x20);
    }));
    m.idle(kTickLength);
    EXPECT_EQ(events, (std::vector<std::string>{"timer", "timer eoi", "keyboard", "timer end"}));
}

TEST(HostRoutines, EachGetsItsOwnAddress) {
    Machine m;
    const FarPtr a = m.add_host_routine([](Machine&, Registers& r) { r.ax = 1; });
    const FarPtr b = m.add_host_routine([](Machine&, Registers& r) { r.ax = 2; });
    EXPECT_NE(a, b);
    Registers r = m.caller_registers();
    m.far_call(b, r);
    EXPECT_EQ(r.ax, 2);
}

TEST(TwoMachines, AreIndependent) {
    Machine a;
    Machine b(MachineProfile::xt());
    a.memory().write8(FarPtr{0x2000, 0}, 0xAA);
    a.idle(std::chrono::seconds(1));
    EXPECT_EQ(b.memory().read8(FarPtr{0x2000, 0}), 0x00);
    EXPECT_LT(b.now(), a.now());
    EXPECT_EQ(b.memory().read8(FarPtr{0xF000, 0xFFFE}), 0xFE);
    EXPECT_EQ(a.memory().read8(FarPtr{0xF000, 0xFFFE}), 0xFC);
}

// Every service with random registers and random memory: faults are allowed, crashes and
// sanitizer reports are not.
TEST(BadInput, RandomRegistersAndMemoryNeverEscapeTheMachine) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        Machine m;
        // A vector the random bytes hit leads to random machine code, which may loop.
        m.set_machine_code_limits(to_pit_clocks(std::chrono::milliseconds(50)), 100'000);
        for (int i = 0; i < 2000; ++i)
            m.memory().write8(LinearAddress{static_cast<std::uint32_t>(rng() % kMemorySize)},
                              static_cast<std::uint8_t>(rng()));
        for (const std::uint8_t n : {0x10, 0x16, 0x17, 0x1A, 0x21, 0x11, 0x12}) {
            Registers r;
            r.ax = static_cast<std::uint16_t>(rng());
            r.bx = static_cast<std::uint16_t>(rng());
            r.cx = static_cast<std::uint16_t>(rng());
            r.dx = static_cast<std::uint16_t>(rng());
            r.si = static_cast<std::uint16_t>(rng());
            r.di = static_cast<std::uint16_t>(rng());
            r.ds = static_cast<std::uint16_t>(rng());
            r.es = static_cast<std::uint16_t>(rng());
            r.ss = static_cast<std::uint16_t>(rng());
            r.sp = static_cast<std::uint16_t>(rng());
            if (n == 0x21 && (r.ah() == 0x25)) r.set_al(0x90);  // keep the BIOS vectors callable
            try {
                m.interrupt(n, r);
            } catch (const MachineFault&) {
            }
        }
    }
}

TEST(Routines, RemovedOrReplacedWhileRunningStayValidUntilTheyReturn) {
    Machine m;
    const FarPtr at{0x3000, 0x0010};
    std::vector<int> seen;
    // A routine with state of its own that takes itself out while it runs, then uses that
    // state: under the sanitizers, a routine freed too early is a use after free.
    const std::string name = "first routine, long enough to live on the heap";
    m.add_routine(at, [&, name](Machine& mm, Registers& r) {
        mm.remove_routine(at);
        mm.add_routine(at, [&](Machine&, Registers& rr) { rr.ax = 2; });
        mm.remove_routine(at);
        seen.push_back(static_cast<int>(name.size()));
        r.ax = 1;
    });
    Registers r = m.caller_registers();
    m.far_call(at, r);
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(seen, std::vector<int>{static_cast<int>(name.size())});
    EXPECT_FALSE(m.has_routine(at));
    // Gone: the address holds machine code again, which a call now runs.
    m.memory().write_bytes(at,
                           std::vector<std::uint8_t>{0xB8, 0x05, 0x00, 0xCB});  // mov ax, 5; retf
    m.far_call(at, r);
    EXPECT_EQ(r.ax, 5);
    // A replacement made while the old one runs is what the next call reaches.
    m.add_routine(at, [&](Machine& mm, Registers& rr) {
        mm.add_routine(at, [](Machine&, Registers& r3) { r3.ax = 3; });
        rr.ax = 4;
    });
    m.far_call(at, r);
    EXPECT_EQ(r.ax, 4);
    m.far_call(at, r);
    EXPECT_EQ(r.ax, 3);
}

TEST(Routines, EachCallFindsWhatTheVectorAndTheTableHoldNow) {
    Machine m;
    const FarPtr a = m.add_host_routine([](Machine&, Registers& r) { r.ax = 0xA; });
    const FarPtr b = m.add_host_routine([](Machine&, Registers& r) { r.ax = 0xB; });
    const auto call = [&] { return call_int(m, 0x66, 0).ax; };
    m.set_vector(0x66, a);
    EXPECT_EQ(call(), 0xA);
    m.set_vector(0x66, b);
    EXPECT_EQ(call(), 0xB);
    // A program that writes the vector table directly, byte by byte.
    m.memory().write8(FarPtr{0, 0x66 * 4}, static_cast<std::uint8_t>(a.offset));
    m.memory().write8(FarPtr{0, 0x66 * 4 + 1}, static_cast<std::uint8_t>(a.offset >> 8));
    EXPECT_EQ(call(), 0xA);
    m.add_routine(a, [](Machine&, Registers& r) { r.ax = 0xC; });
    EXPECT_EQ(call(), 0xC) << "a routine registered again at the vector's address";
    // Without a routine the vector's address holds machine code: mov ax, 0Eh; iret.
    const std::vector<std::uint8_t> code{0xB8, 0x0E, 0x00, 0xCF};
    m.remove_routine(a);
    m.memory().write_bytes(a, code);
    EXPECT_EQ(call(), 0xE);
    m.add_routine(a, [](Machine&, Registers& r) { r.ax = 0xD; });
    EXPECT_EQ(call(), 0xD);
    m.remove_routines(a.linear(), LinearAddress{a.linear().value + 1});
    EXPECT_EQ(call(), 0xE);
}

TEST(Routines, OneThatDoesNothingStillTakesAFrame) {
    Machine m;
    const FarPtr at{0x3000, 0x0020};
    m.add_routine(at, Routine::nothing());
    m.set_vector(0x66, at);
    Registers r = m.caller_registers();
    r.ax = 0x1234;
    r.flags = 0x0201;  // bit 1 clear, as a caller may hand it over: IRET sets it
    const Registers before = r;
    m.interrupt(0x66, r);
    Registers expected = before;
    expected.flags = 0x0203;
    EXPECT_EQ(r, expected);
    const FarPtr frame = before.stack_top().plus(-6);
    EXPECT_EQ(m.memory().read16(frame), before.ip);
    EXPECT_EQ(m.memory().read16(frame.plus(2)), before.cs);
    EXPECT_EQ(m.memory().read16(frame.plus(4)), before.flags);
    m.far_call(at, r);
    EXPECT_EQ(r, expected) << "RETF gives back CS:IP and leaves FLAGS";
    // The nesting limit holds for it as for any routine.
    m.set_vector(0x65, m.add_host_routine([](Machine& mm, Registers& rr) {
        mm.interrupt(mm.nesting_depth() + 1 < static_cast<int>(Machine::kMaxNesting) ? 0x65 : 0x66,
                     rr);
    }));
    Registers deep = m.caller_registers();
    EXPECT_NO_THROW(m.interrupt(0x65, deep));
    m.set_vector(0x65, m.add_host_routine([](Machine& mm, Registers& rr) {
        mm.interrupt(mm.nesting_depth() < static_cast<int>(Machine::kMaxNesting) ? 0x65 : 0x66, rr);
    }));
    EXPECT_THROW(m.interrupt(0x65, deep), MachineFault);
    EXPECT_EQ(m.nesting_depth(), 0);
}

}  // namespace
}  // namespace tsrdesk::platform
