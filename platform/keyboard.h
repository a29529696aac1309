// The keyboard and its controller: input events wait in a queue and are fed to the BIOS one at
// a time through IRQ 1, a typing interval apart.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>

#include "platform/event_queue.h"
#include "platform/key_event.h"
#include "platform/pic.h"

namespace tsrdesk::platform {

class Keyboard {
  public:
    Keyboard(EventQueue& events, const PitClocks& now, Pic& pic, PitClocks typing_interval);

    // Queues input as a typist would give it: one event per typing interval, and a stroke
    // only while the BIOS buffer has room, so a long queue never overflows the buffer.
    void type(std::span<const KeyEvent> events);
    void type(const KeyEvent& event) { type(std::span<const KeyEvent>(&event, 1)); }
    // Delivers an event at once, whether or not the BIOS buffer has room.
    void inject(const KeyEvent& event);
    // Queues input that the typist starts on at virtual time `due`. Until then it counts as
    // input still to come, so a program that waits for it waits instead of failing.
    void type_at(PitClocks due, std::span<const KeyEvent> events);
    // Something outside the keyboard (a script's timer) may still type: while any such
    // promise is open, input counts as still to come.
    void promise_input() { ++promised_; }
    void keep_promise() {
        if (promised_ > 0) --promised_;
    }

    // Whether queued input is still to come.
    [[nodiscard]] bool input_pending() const {
        return !queue_.empty() || !injected_.empty() || promised_ > 0;
    }

    // The BIOS tells the typist whether its buffer can take another key.
    void set_room_check(std::function<bool()> has_room) { has_room_ = std::move(has_room); }

    // The BIOS reports every poll that found no key while no input was queued, and gets back
    // how long such polls have gone on without a pause of more than a second.
    PitClocks empty_poll();
    void poll_found_input() { empty_polls_since_.reset(); }

    // The event the controller holds for the interrupt handler; reading empties the buffer.
    std::optional<KeyEvent> take_event();
    // Port 60h: the last scan code (break codes have bit 7 set).
    [[nodiscard]] std::uint8_t read_data_port() const { return last_scan_; }

  private:
    void arm(PitClocks due);
    void feed();
    void present(const KeyEvent& event);
    void present_injected();

    EventQueue* events_;
    const PitClocks* now_;
    Pic* pic_;
    PitClocks interval_;
    std::deque<KeyEvent> queue_;
    std::function<bool()> has_room_;
    bool armed_ = false;
    std::deque<KeyEvent> injected_;  // presented as soon as the controller is free
    int promised_ = 0;
    std::optional<PitClocks> empty_polls_since_;
    PitClocks last_empty_poll_{0};
    std::optional<KeyEvent> output_;
    std::uint8_t last_scan_ = 0;
};

}  // namespace tsrdesk::platform
