// Two machines on one timeline: they advance together, see each other's lines in time order,
// a side may take up its machine late, and an exception on one side ends the run cleanly.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/machine.h"
#include "platform/shared_timeline.h"

namespace tsrdesk::platform {
namespace {

TEST(SharedTimeline, APeersLineChangeIsSeenWhenItHappensInVirtualTime) {
    Machine a, b;
    ParallelCable cable(a.parallel_ports()[0], b.parallel_ports()[0]);
    PitClocks seen{0};
    run_together(
        a,
        [&] {
            a.idle(std::chrono::seconds(1));
            a.out8(0x378, 0x01);
            a.idle(std::chrono::milliseconds(10));
        },
        b,
        [&] {
            while ((b.in8(0x379) & ParallelPort::kSelect) == 0)
                b.elapse(PitClocks{20});
            seen = b.now();
        });
    EXPECT_NEAR(std::chrono::duration<double>(seen).count(), 1.0, 0.001);
    EXPECT_GE(b.now(), a.now() - kTickLength) << "the side that ended first kept time moving";
}

TEST(SharedTimeline, AnExceptionOnOneSideEndsTheRunAfterTheOtherIsDone) {
    Machine a, b;
    bool b_finished = false;
    EXPECT_THROW(run_together(
                     a,
                     [&] {
                         a.idle(std::chrono::milliseconds(100));
                         throw std::runtime_error("side a fails");
                     },
                     b,
                     [&] {
                         b.idle(std::chrono::seconds(1));
                         b_finished = true;
                     }),
                 std::runtime_error);
    EXPECT_TRUE(b_finished);
    // Afterwards each machine runs on its own again.
    a.idle(std::chrono::seconds(1));
    EXPECT_GT(a.now(), b.now());
}

TEST(SharedTimeline, ASideTakesUpItsMachineLateAndMayNotRunTheOther) {
    Machine a, b;
    b.idle(std::chrono::seconds(2));  // b starts ahead
    ParallelCable cable(a.parallel_ports()[0], b.parallel_ports()[0]);
    SharedTimeline timeline;
    PitClocks seen{0};
    timeline.run(
        [&] {
            timeline.attach(0, a);
            a.idle(std::chrono::seconds(3));
            a.out8(0x378, 0x01);
            a.idle(std::chrono::seconds(1));
            b.in8(0x379);  // not this side's machine
        },
        [&] {
            timeline.attach(1, b);
            while ((b.in8(0x379) & ParallelPort::kSelect) == 0)
                b.elapse(PitClocks{20});
            seen = b.now();
        });
    EXPECT_NEAR(std::chrono::duration<double>(b.now()).count(), 4.0, 0.1);
    EXPECT_NEAR(std::chrono::duration<double>(seen).count(), 3.0, 0.001)
        << "b, ahead at the start, waited for a to catch up";
    ASSERT_TRUE(timeline.error(0));
    EXPECT_THROW(std::rethrow_exception(timeline.error(0)), MachineFault);
    EXPECT_FALSE(timeline.error(1));
    EXPECT_EQ(a.time_gate(), nullptr) << "the machines are on their own again";
    EXPECT_EQ(b.time_gate(), nullptr);
}

}  // namespace
}  // namespace tsrdesk::platform
