// What a person does at the keyboard: strokes of ordinary keys, presses and releases of
// shift, lock and Insert keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tsrdesk::platform {

enum class ShiftKey : std::uint8_t {
    RightShift,
    LeftShift,
    Ctrl,
    Alt,
    ScrollLock,
    NumLock,
    CapsLock,
    Insert,
};

struct KeyEvent {
    enum class Kind : std::uint8_t { Stroke, Press, Release };

    Kind kind = Kind::Stroke;
    std::uint16_t code = 0;  // Stroke: the key word the BIOS buffers (scan code high, char low)
    ShiftKey key = ShiftKey::RightShift;  // Press and Release

    static KeyEvent stroke(std::uint16_t code) { return {Kind::Stroke, code, {}}; }
    static KeyEvent press(ShiftKey k) { return {Kind::Press, 0, k}; }
    static KeyEvent release(ShiftKey k) { return {Kind::Release, 0, k}; }

    // The make code the keyboard sends on port 60h (the break code adds 80h).
    [[nodiscard]] std::uint8_t scan_code() const;
};

// The shift, lock or Insert key of that name in the key table ("LShift", "NumLock", "Ins").
std::optional<ShiftKey> shift_key_named(std::string_view name);

// A press followed by a release: toggles a lock key or Insert once.
std::vector<KeyEvent> tap(ShiftKey key);

// Strokes that type `text` on a US keyboard: letters, digits and punctuation with their scan
// codes, "\r" and "\n" as Enter, "\b" Backspace, "\t" Tab, "\x1b" Esc, other control
// characters as Ctrl-letter, and bytes 80h-FFh as entered on the numeric keypad with Alt.
std::vector<KeyEvent> strokes_for_text(std::string_view text);

}  // namespace tsrdesk::platform
