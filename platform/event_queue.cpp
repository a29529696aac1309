// The virtual-time event queue.
#include "platform/event_queue.h"

#include <cassert>
#include <utility>

namespace tsrdesk::platform {

void EventQueue::schedule(PitClocks due, Action action) {
    events_.push(Event{due, next_sequence_++, std::move(action)});
}

std::optional<PitClocks> EventQueue::next_due() const {
    if (events_.empty()) return std::nullopt;
    return events_.top().due;
}

void EventQueue::run_next() {
    assert(!events_.empty());
    // The action may schedule further events, so take it out of the queue first.
    Action action = std::move(const_cast<Event&>(events_.top()).action);
    events_.pop();
    action();
}

}  // namespace tsrdesk::platform
