// INT 09h, the keyboard interrupt, and INT 16h, the keyboard service.
#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/text_format.h"

namespace tsrdesk::platform::bios {

namespace {

constexpr std::uint16_t kFullBufferBeepDivisor = 0x0533;
constexpr PitClocks kFullBufferBeepLength{kPitHz / 12};
constexpr std::uint16_t kInsertKey = key_word_of("Ins");

// The bit in 40:17 that a shift key holds or a lock key toggles.
std::uint8_t shift_bit(ShiftKey key) {
    switch (key) {
        case ShiftKey::RightShift:
            return bda::kRightShift;
        case ShiftKey::LeftShift:
            return bda::kLeftShift;
        case ShiftKey::Ctrl:
            return bda::kCtrl;
        case ShiftKey::Alt:
            return bda::kAlt;
        case ShiftKey::ScrollLock:
            return bda::kScrollLock;
        case ShiftKey::NumLock:
            return bda::kNumLock;
        case ShiftKey::CapsLock:
            return bda::kCapsLock;
        case ShiftKey::Insert:
            return bda::kInsert;
    }
    return 0;
}

bool is_toggle(ShiftKey key) {
    return key == ShiftKey::ScrollLock || key == ShiftKey::NumLock || key == ShiftKey::CapsLock ||
           key == ShiftKey::Insert;
}

void buffer_key(Machine& m, std::uint16_t key) {
    bda::KeyRing ring(m.memory());
    if (!ring.push(key)) beep(m, kFullBufferBeepDivisor, kFullBufferBeepLength);
}

void handle(Machine& m, const KeyEvent& event) {
    const SegmentView bda = m.segment(bda::kSegment);
    const std::uint8_t flags = bda.get(bda::kShiftFlags);
    const std::uint8_t held = bda.get(bda::kKeysHeld);
    switch (event.kind) {
        case KeyEvent::Kind::Stroke:
            buffer_key(m, event.code);
            return;
        case KeyEvent::Kind::Press: {
            const std::uint8_t bit = shift_bit(event.key);
            if (!is_toggle(event.key)) {
                bda.set(bda::kShiftFlags, static_cast<std::uint8_t>(flags | bit));
                return;
            }
            // A toggle acts on the first press only; repeats while held change nothing.
            if (held & bit) return;
            if (event.key == ShiftKey::Insert && (flags & (bda::kCtrl | bda::kAlt))) return;
            bda.set(bda::kKeysHeld, static_cast<std::uint8_t>(held | bit));
            bda.set(bda::kShiftFlags, static_cast<std::uint8_t>(flags ^ bit));
            if (event.key == ShiftKey::Insert) buffer_key(m, kInsertKey);
            return;
        }
        case KeyEvent::Kind::Release: {
            const std::uint8_t bit = shift_bit(event.key);
            if (is_toggle(event.key))
                bda.set(bda::kKeysHeld, static_cast<std::uint8_t>(held & ~bit));
            else
                bda.set(bda::kShiftFlags, static_cast<std::uint8_t>(flags & ~bit));
            return;
        }
    }
}

// " (INT 16h AH=xxh from CS:IP, virtual time t)": who asked, for the diagnostics below.
std::string asked_by(Machine& m, const Registers& r) {
    const FarPtr caller{m.memory().read16(r.stack_top().plus(2)), m.memory().read16(r.stack_top())};
    return " (INT 16h AH=" + hex(r.ah(), 2) + "h from " + to_string(caller) + ", virtual time " +
           describe_time(m.now()) + ")";
}

// Why no key can reach the empty buffer any more though input is queued, or an empty text
// while one still can. Only a promise of later input (a script's timer) may still change it.
std::string why_no_key_can_arrive(Machine& m) {
    if (m.keyboard().input_promised()) return {};
    bda::KeyRing ring(m.memory());
    const SegmentView bda = m.segment(bda::kSegment);
    if (ring.empty() && ring.full())
        return "the keyboard buffer is damaged: it is empty and full at once (head = tail = " +
               hex(bda.get(bda::kKeyHead), 4) + "h, buffer " +
               hex(bda.get(bda::kKeyBufferFirst), 4) + "h-" + hex(bda.get(bda::kKeyBufferLast), 4) +
               "h at 40:80)";
    const Pic::State& pic = m.pic().state();
    const bool irq1_busy = ((pic.requested | pic.in_service) & 0x0002) != 0;
    if (m.keyboard().holds_unread_byte() && !irq1_busy)
        return "the INT 09h handler at " + to_string(m.vector(0x09)) +
               " took the keyboard interrupt without reading port 60h, so the controller keeps "
               "its byte and sends no other";
    return {};
}

// " N keys were read from port 60h ...": what a hook that did not pass them on took.
std::string missed_keys(Machine& m) {
    const int missed = m.keyboard().bytes_missed_by_bios();
    if (missed == 0) return {};
    return "; " + std::to_string(missed) +
           " key events were read from port 60h by an INT 09h handler that did not pass them "
           "on to the BIOS";
}

// Waits until the buffer holds a key. Time passes with interrupts enabled, so the timer and
// the clock alarm keep running while the program waits.
void wait_for_key(Machine& m, const Registers& r) {
    bda::KeyRing ring(m.memory());
    while (ring.empty()) {
        if (!m.pic().could_deliver(1))
            throw UnendingWait(
                "a program waits for a key while keyboard interrupts are blocked: IRQ 1 is "
                "masked or an interrupt of higher priority is still in service" +
                asked_by(m, r));
        if (const std::string why = why_no_key_can_arrive(m); !why.empty())
            throw UnendingWait("a program waits for a key, but none can reach the buffer: " + why +
                               asked_by(m, r));
        if (m.keyboard().input_pending()) {
            m.elapse_to_next_event(kTickLength);
        } else if (HostLink* host = m.host()) {
            if (!host->await_input(m))
                throw UnendingWait("a program waits for a key, but the keyboard input has ended" +
                                   asked_by(m, r));
        } else {
            throw UnendingWait("a program waits for a key, but no keyboard input is queued" +
                               asked_by(m, r) + missed_keys(m) +
                               "; queue the keys it needs before this point");
        }
    }
}

// A program that polls in a headless run, with nothing queued, for longer than the profile
// allows can never go on: stop it with a diagnostic instead of letting it spin for ever.
void note_poll(Machine& m, const Registers& r, bool no_key) {
    Keyboard& keyboard = m.keyboard();
    const bool input_can_come = keyboard.input_pending() && why_no_key_can_arrive(m).empty();
    if (!no_key || input_can_come || m.host()) {
        keyboard.poll_found_input();
        return;
    }
    if (keyboard.empty_poll() > m.profile().headless_poll_limit)
        throw UnendingWait("a program has polled the keyboard for " +
                           describe_time(m.profile().headless_poll_limit) +
                           " of virtual time with no input queued" + asked_by(m, r) +
                           "; queue the keys it waits for");
}

}  // namespace

// INT 09h: takes the controller's event, keeps the shift and lock state in 40:17/40:18 and
// buffers keys; a key that finds the buffer full is dropped with a beep.
void keyboard_interrupt(Machine& m, Registers&) {
    m.in8(0x60);
    if (const auto event = m.keyboard().take_event()) handle(m, *event);
    m.out8(0x20, 0x20);
}

// INT 16h. AH=00h/10h wait for and remove a key into AX (00h turns an E0h character into 00h);
// 01h/11h ZF set when no key waits, else ZF clear and AX = the key, left in the buffer;
// 02h AL = shift flags (40:17); 05h put CX into the buffer, AL = 00h, or 01h when full;
// 12h AL = 40:17, AH = 40:18. Other registers are kept.
void keyboard_service(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    const SegmentView bda = m.segment(bda::kSegment);
    bda::KeyRing ring(m.memory());
    const auto standard = [](std::uint16_t key) {
        return (key & 0xFF) == 0xE0 ? static_cast<std::uint16_t>(key & 0xFF00) : key;
    };
    switch (r.ah()) {
        case 0x00:
        case 0x10: {
            m.elapse(m.profile().keyboard_poll);
            wait_for_key(m, r);
            const std::uint16_t key = ring.pop();
            r.ax = r.ah() == 0x00 ? standard(key) : key;
            break;
        }
        case 0x01:
        case 0x11: {
            m.elapse(m.profile().keyboard_poll);
            const bool none = ring.empty();
            if (!none) r.ax = r.ah() == 0x01 ? standard(ring.peek()) : ring.peek();
            m.set_returned_flag(r, Flag::Zero, none);
            note_poll(m, r, none);
            break;
        }
        case 0x02:
            r.set_al(bda.get(bda::kShiftFlags));
            break;
        case 0x05:
            r.set_al(ring.push(r.cx) ? 0x00 : 0x01);
            break;
        case 0x12:
            r.set_al(bda.get(bda::kShiftFlags));
            r.set_ah(bda.get(bda::kKeysHeld));
            break;
        default:
            break;
    }
}

}  // namespace tsrdesk::platform::bios
