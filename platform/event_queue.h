// Events on the virtual timeline, run in due-time order with first-in-first-out ties.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/virtual_time.h"

namespace tsrdesk::platform {

class EventQueue {
  public:
    using Action = std::function<void()>;
    // An action without state of its own beyond `context`, for the event that comes most
    // often.
    using Callback = void (*)(void* context);

    static constexpr PitClocks kNever{std::numeric_limits<PitClocks::rep>::max()};

    void schedule(PitClocks due, Action action);
    // Schedules the one recurring event (the timer tick) in a slot of its own beside the
    // heap, so that arming it allocates nothing. It takes its place among the other events
    // exactly as if it had been scheduled with schedule(). The slot holds one event: the
    // callback re-arms it when it runs.
    void schedule_recurring(PitClocks due, Callback callback, void* context) {
        recurring_ = Recurring{due, next_sequence_++, callback, context};
        recurring_armed_ = true;
        update_earliest();
    }

    [[nodiscard]] std::optional<PitClocks> next_due() const {
        if (empty()) return std::nullopt;
        return earliest_;
    }
    // The due time of the earliest event, kNever when there is none.
    [[nodiscard]] PitClocks next_due_or_never() const { return earliest_; }
    // The same leaving the recurring event out: when something other than the timer's tick
    // is due next.
    [[nodiscard]] PitClocks next_due_besides_recurring() const {
        return events_.empty() ? kNever : events_.front().due;
    }
    // Removes the earliest event and runs its action. The queue must not be empty.
    void run_next() {
        if (recurring_first()) {
            recurring_armed_ = false;
            update_earliest();
            recurring_.callback(recurring_.context);
            return;
        }
        run_next_of_heap();
    }
    [[nodiscard]] bool empty() const { return events_.empty() && !recurring_armed_; }

  private:
    struct Event {
        PitClocks due;
        std::uint64_t sequence;
        Action action;
    };
    struct Later {
        bool operator()(const Event& a, const Event& b) const {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };
    struct Recurring {
        PitClocks due;
        std::uint64_t sequence;
        Callback callback;
        void* context;
    };
    void run_next_of_heap();
    void update_earliest() {
        const PitClocks heap = events_.empty() ? kNever : events_.front().due;
        earliest_ = recurring_armed_ ? std::min(recurring_.due, heap) : heap;
    }
    [[nodiscard]] bool recurring_first() const {
        if (!recurring_armed_) return false;
        if (events_.empty()) return true;
        const Event& top = events_.front();
        return recurring_.due != top.due ? recurring_.due < top.due
                                         : recurring_.sequence < top.sequence;
    }

    std::vector<Event> events_;  // a heap ordered by Later: the earliest event at the front
    Recurring recurring_{};
    bool recurring_armed_ = false;
    std::uint64_t next_sequence_ = 0;
    PitClocks earliest_ = kNever;  // the due time of the earliest event, kept for each test
};

}  // namespace tsrdesk::platform
