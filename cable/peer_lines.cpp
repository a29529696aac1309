// The queue of the peer's line levels.
#include "cable/peer_lines.h"

namespace tsrdesk::cable {

void PeerLines::arrived(std::uint8_t levels) {
    const std::uint8_t last = waiting_.empty() ? shown_.value_or(0xFF) : waiting_.back();
    if (shown_ && levels == last) return;
    if (!shown_ || (shown_read_ && waiting_.empty())) {
        shown_ = levels;
        shown_read_ = false;
        return;
    }
    if (waiting_.size() == kMaxWaiting) waiting_.pop_front();
    waiting_.push_back(levels);
}

std::optional<std::uint8_t> PeerLines::read() {
    if (shown_read_ && !waiting_.empty()) {
        shown_ = waiting_.front();
        waiting_.pop_front();
    } else if (shown_read_ && gone_) {
        forget();
    }
    shown_read_ = shown_.has_value();
    return shown_;
}

void PeerLines::gone() {
    if (!shown_ || (shown_read_ && waiting_.empty()))
        forget();
    else
        gone_ = true;
}

void PeerLines::forget() {
    shown_.reset();
    shown_read_ = false;
    gone_ = false;
    waiting_.clear();
}

}  // namespace tsrdesk::cable
