// The keyboard and its controller: input events wait in a queue and are fed to the BIOS one at
// a time through IRQ 1, a typing interval apart.
#pragma once

#include <cstddef>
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

    // How many events typed with type() wait for the typist.
    [[nodiscard]] std::size_t typed_waiting() const { return queue_.size(); }
    // Forgets the events typed with type() that wait for the typist, except a release whose
    // press has been presented already, so that no key stays down. Returns how many keys
    // (strokes, and presses with their releases) were left out.
    std::size_t drop_typed();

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

    // Whether an open promise (a timer of a script, input typed later) may still bring input.
    [[nodiscard]] bool input_promised() const { return promised_ > 0; }

    // Port 60h: the scan code of the byte presented last (break codes have bit 7 set). As on
    // the AT's controller, a read takes the byte out of the output buffer, and only then can
    // the next one follow; reading again gives the same scan code.
    std::uint8_t read_data_port();
    // For the BIOS's handler after its own read of port 60h: the event of the byte presented
    // last, once. Empty when the BIOS had it already (INT 09h with no new byte).
    std::optional<KeyEvent> take_event();
    // The controller holds a byte that nobody has read from port 60h.
    [[nodiscard]] bool holds_unread_byte() const { return output_full_; }
    // Bytes that never reached the BIOS: read from port 60h by a hook that did not pass the
    // interrupt on.
    [[nodiscard]] int bytes_missed_by_bios() const {
        return missed_by_bios_ + (!output_full_ && !bios_has_event_ ? 1 : 0);
    }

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
    std::optional<KeyEvent> last_event_;  // the byte presented last, as an event
    bool output_full_ = false;            // not yet read from port 60h
    bool bios_has_event_ = true;          // the BIOS took last_event_
    int missed_by_bios_ = 0;
    std::uint8_t last_scan_ = 0;
};

}  // namespace tsrdesk::platform
