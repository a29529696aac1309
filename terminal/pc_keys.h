// The key words an AT keyboard BIOS buffers (scan code high, character low) for the keys and
// modifier combinations a terminal can report.
#pragma once

#include <cstdint>
#include <optional>

namespace tsrdesk::terminal {

// Keys that are not characters.
enum class NamedKey : std::uint8_t {
    Escape,
    Enter,
    Tab,
    Backspace,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Up,
    Down,
    Left,
    Right,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// F1 + n - 1 for n in 1..12.
constexpr NamedKey function_key(int n) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n - 1);
}

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The key word of a named key with modifiers, as the BIOS of an enhanced keyboard gives it;
// nullopt where the PC has no code for the combination. Ctrl wins over Alt, Alt over Shift.
// Insert is not here: it is a toggle the BIOS itself buffers.
std::optional<std::uint16_t> named_key_code(NamedKey key, Modifiers mods);

// The scan code of the US-layout key that types printable ASCII `c` (20h-7Eh), 0 otherwise.
std::uint8_t scan_code_of(char32_t c);

// The character Shift makes of printable ASCII `c` on a US layout ('a' -> 'A', '1' -> '!');
// `c` itself when Shift changes nothing.
char32_t shifted_us(char32_t c);

// Ctrl with a printable ASCII key: Ctrl-letters (scan code, letter - 40h) and the few
// punctuation keys the PC gives a control character for (Ctrl-[ 1A1Bh, Ctrl-2 0300h, ...).
std::optional<std::uint16_t> ctrl_char_code(char32_t c);

// Alt with a printable ASCII key: letters and digits (scan code, 00h), - = and the enhanced
// keyboard's Alt-punctuation codes.
std::optional<std::uint16_t> alt_char_code(char32_t c);

}  // namespace tsrdesk::terminal
