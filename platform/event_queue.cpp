// The virtual-time event queue.
#include "platform/event_queue.h"

#include <cassert>
#include <utility>

namespace tsrdesk::platform {

void EventQueue::schedule(PitClocks due, Action action) {
    events_.push_back(Event{due, next_sequence_++, std::move(action)});
    std::push_heap(events_.begin(), events_.end(), Later{});
}

std::optional<PitClocks> EventQueue::next_due() const {
    if (events_.empty()) return std::nullopt;
    return events_.front().due;
}

void EventQueue::run_next() {
    assert(!events_.empty());
    // The action may schedule further events, so take it out of the queue first.
    std::pop_heap(events_.begin(), events_.end(), Later{});
    Action action = std::move(events_.back().action);
    events_.pop_back();
    action();
}

}  // namespace tsrdesk::platform
