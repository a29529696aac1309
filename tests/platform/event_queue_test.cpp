// Events on the virtual timeline: due-time order, first in first out on a tie, also for the
// recurring event kept beside the heap.
#include <gtest/gtest.h>

#include <string>

#include "platform/event_queue.h"

namespace tsrdesk::platform {
namespace {

struct Log {
    EventQueue queue;
    std::string order;
    int ticks = 0;
    PitClocks next_tick{0};

    static void tick(void* context) {
        auto& log = *static_cast<Log*>(context);
        log.order += 'T';
        if (++log.ticks < 3) {
            log.next_tick += PitClocks{10};
            log.queue.schedule_recurring(log.next_tick, &Log::tick, &log);
        }
    }
    void add(PitClocks due, char name) {
        queue.schedule(due, [this, name] { order += name; });
    }
    void run_all() {
        while (!queue.empty())
            queue.run_next();
    }
};

TEST(EventQueue, TheRecurringEventTakesItsTurnAmongTheOthers) {
    Log log;
    log.add(PitClocks{10}, 'a');  // scheduled before the tick on the same time: first
    log.next_tick = PitClocks{10};
    log.queue.schedule_recurring(log.next_tick, &Log::tick, &log);
    log.add(PitClocks{10}, 'b');  // after it
    log.add(PitClocks{5}, 'c');
    log.add(PitClocks{25}, 'd');
    // The tick comes again at 20 and at 30, the second time after d.
    EXPECT_EQ(log.queue.next_due(), PitClocks{5});
    log.run_all();
    EXPECT_EQ(log.order, "caTbTdT");
    EXPECT_EQ(log.queue.next_due(), std::nullopt);
    EXPECT_EQ(log.queue.next_due_or_never(), EventQueue::kNever);
}

TEST(EventQueue, ARearmedTickComesAfterWhatWasScheduledBeforeItForTheSameTime) {
    Log log;
    log.next_tick = PitClocks{10};
    log.queue.schedule_recurring(log.next_tick, &Log::tick, &log);
    log.add(PitClocks{20}, 'x');  // before the tick re-arms itself for 20
    log.run_all();
    EXPECT_EQ(log.order, "TxTT");
}

}  // namespace
}  // namespace tsrdesk::platform
