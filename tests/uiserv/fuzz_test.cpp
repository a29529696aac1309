// Both resident programs under random registers and random memory: faults and unending waits
// are allowed answers; crashes, sanitizer reports, hangs and writes outside the machine are not.
#include <gtest/gtest.h>

#include <random>

#include "uiserv_fixture.h"

namespace tsrdesk::uiserv {
namespace {

using testing::UiservMachine;
using namespace platform;

TEST(Fuzz, RandomCallsOfEveryServiceNeverEscapeTheMachine) {
    std::mt19937 rng(424242);
    const auto word = [&] { return static_cast<std::uint16_t>(rng()); };
    for (int round = 0; round < 60; ++round) {
        UiservMachine u;
        // Far pointers made of random words lead to machine code of random bytes: a bounded
        // run of it that does not return is a fault, an allowed answer.
        u.machine.set_machine_code_limits(to_pit_clocks(std::chrono::milliseconds(20)), 20'000);
        // Random bytes in the data segment the calls point into, and a few keys now and then.
        for (int i = 0; i < 4096; ++i)
            u.machine.memory().write8(FarPtr{u.data_segment, static_cast<std::uint16_t>(rng())},
                                      static_cast<std::uint8_t>(rng()));
        for (const std::uint8_t vector : {0x60, 0x61}) {
            for (int function = 0; function < 0x36; ++function) {
                if (vector == 0x61 && function == 0x15) continue;  // the alarm only takes time
                if (rng() % 2) u.machine.keyboard().type(strokes_for_text("y\r\x1b"));
                Registers r = u.machine.caller_registers();
                r.ax = static_cast<std::uint16_t>((function << 8) | (rng() & 0xFF));
                r.bx = word();
                r.cx = word();
                r.dx = word();
                r.si = word();
                r.di = word();
                r.bp = word();
                r.ds = rng() % 4 ? u.data_segment : word();
                r.es = rng() % 4 ? u.data_segment : word();
                try {
                    u.machine.interrupt(vector, r);
                } catch (const MachineFault&) {
                }
                ASSERT_EQ(u.machine.nesting_depth(), 0);
                // Keep the services reachable for the next call.
                u.machine.set_vector(0x10, FarPtr{0xF000, 0xF065});
            }
        }
        // The programs still answer afterwards.
        EXPECT_EQ(u.call([](Registers& r) { r.ax = 0x0000; }).ds, u.psp);
    }
}

}  // namespace
}  // namespace tsrdesk::uiserv
