// The typist model that feeds queued input to the keyboard interrupt.
#include "platform/keyboard.h"

#include <algorithm>
#include <vector>

namespace tsrdesk::platform {

namespace {

// How soon the typist tries again while the controller or the BIOS buffer is not ready. Never
// less than this, even with no typing interval: a retry at the same instant would be due again
// at once, and time would never move on to let the program take its keys.
constexpr PitClocks kShortestRetry{to_pit_clocks(std::chrono::milliseconds(1))};

}  // namespace

Keyboard::Keyboard(EventQueue& events, const PitClocks& now, Pic& pic, PitClocks typing_interval)
    : events_(&events), now_(&now), pic_(&pic), interval_(typing_interval) {}

void Keyboard::type(std::span<const KeyEvent> events) {
    // The first key of an idle queue comes at the next moment time passes, the rest a typing
    // interval apart.
    queue_.insert(queue_.end(), events.begin(), events.end());
    if (!armed_) arm(*now_);
}

std::size_t Keyboard::drop_typed() {
    std::deque<KeyEvent> kept;
    std::vector<ShiftKey> pressed_here;  // presses left out, whose releases go with them
    std::size_t dropped = 0;
    for (const KeyEvent& e : queue_) {
        if (e.kind == KeyEvent::Kind::Release) {
            const auto press = std::find(pressed_here.begin(), pressed_here.end(), e.key);
            if (press != pressed_here.end())
                pressed_here.erase(press);
            else
                kept.push_back(e);
            continue;
        }
        if (e.kind == KeyEvent::Kind::Press) pressed_here.push_back(e.key);
        ++dropped;
    }
    queue_ = std::move(kept);
    return dropped;
}

void Keyboard::inject(const KeyEvent& event) {
    injected_.push_back(event);
    if (!output_full_) events_->schedule(*now_, [this] { present_injected(); });
}

PitClocks Keyboard::empty_poll() {
    if (!empty_polls_since_ || *now_ - last_empty_poll_ > to_pit_clocks(std::chrono::seconds(1)))
        empty_polls_since_ = *now_;
    last_empty_poll_ = *now_;
    return *now_ - *empty_polls_since_;
}

void Keyboard::type_at(PitClocks due, std::span<const KeyEvent> events) {
    promise_input();
    std::vector<KeyEvent> later(events.begin(), events.end());
    events_->schedule(due, [this, later = std::move(later)] {
        keep_promise();
        type(later);
    });
}

void Keyboard::present_injected() {
    if (output_full_ || injected_.empty()) return;
    present(injected_.front());
    injected_.pop_front();
}

void Keyboard::arm(PitClocks due) {
    armed_ = true;
    events_->schedule(due, [this] { feed(); });
}

void Keyboard::feed() {
    armed_ = false;
    if (queue_.empty()) return;
    const KeyEvent& next = queue_.front();
    const bool needs_room = next.kind == KeyEvent::Kind::Stroke ||
                            (next.kind == KeyEvent::Kind::Press && next.key == ShiftKey::Insert);
    // Wait while nobody has read the previous byte or the BIOS buffer is full.
    if (output_full_ || (needs_room && has_room_ && !has_room_())) {
        arm(*now_ + std::max(interval_, kShortestRetry));
        return;
    }
    present(next);
    queue_.pop_front();
    if (!queue_.empty()) arm(*now_ + interval_);
}

void Keyboard::present(const KeyEvent& event) {
    if (!bios_has_event_) ++missed_by_bios_;
    last_event_ = event;
    bios_has_event_ = false;
    output_full_ = true;
    const bool release = event.kind == KeyEvent::Kind::Release;
    last_scan_ = static_cast<std::uint8_t>(event.scan_code() | (release ? 0x80 : 0));
    pic_->raise(1);
}

std::uint8_t Keyboard::read_data_port() {
    if (output_full_) {
        output_full_ = false;
        // The controller passes on the next injected event once this byte has been read.
        if (!injected_.empty()) events_->schedule(*now_, [this] { present_injected(); });
    }
    return last_scan_;
}

std::optional<KeyEvent> Keyboard::take_event() {
    if (bios_has_event_) return std::nullopt;
    bios_has_event_ = true;
    return last_event_;
}

}  // namespace tsrdesk::platform
