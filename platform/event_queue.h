// Events on the virtual timeline, run in due-time order with first-in-first-out ties.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/virtual_time.h"

namespace tsrdesk::platform {

class EventQueue {
  public:
    using Action = std::function<void()>;

    void schedule(PitClocks due, Action action);

    [[nodiscard]] std::optional<PitClocks> next_due() const;
    // Removes the earliest event and runs its action. The queue must not be empty.
    void run_next();
    [[nodiscard]] bool empty() const { return events_.empty(); }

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
    std::vector<Event> events_;  // a heap ordered by Later: the earliest event at the front
    std::uint64_t next_sequence_ = 0;
};

}  // namespace tsrdesk::platform
