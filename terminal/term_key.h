// A key as a terminal reports it, and the PC input it becomes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/key_event.h"
#include "terminal/terminal_input.h"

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

struct TermKey {
    enum class Kind : std::uint8_t {
        Named,        // `named`
        Char,         // `ch`: the character; with Shift, the unshifted one or the shifted one
        Keypad,       // `ch`: a keypad character, 0-9 . / * - + = ,
        Lock,         // `lock`: a lock key the terminal reported (kitty does, rarely)
        PrintScreen,  // taken as the screenshot key
    };
    Kind kind = Kind::Char;
    NamedKey named = NamedKey::Escape;
    char32_t ch = 0;
    platform::ShiftKey lock = platform::ShiftKey::NumLock;
    Modifiers mods;

    static TermKey of(NamedKey k, Modifiers m = {}) { return {Kind::Named, k, 0, {}, m}; }
    static TermKey character(char32_t c, Modifiers m = {}) {
        return {Kind::Char, NamedKey::Escape, c, {}, m};
    }
};

// The keys the terminal cannot give, and which stand in for them (documented in
// key_bindings): Alt-Shift-N, -C, -S toggle Num, Caps and Scroll Lock; Alt-Ctrl-letter types
// the PC's Ctrl-letter (for the Ctrl-H, Ctrl-I, Ctrl-J, Ctrl-M and Ctrl-Z that the terminal
// sends as Ctrl-Backspace, Tab, Ctrl-Enter, Enter and suspend); Ctrl-Z suspends; F12 (alone)
// takes a screenshot. The words are those of the platform's key table, as the BIOS of an
// enhanced keyboard gives them: Ctrl wins over Alt, Alt over Shift. nullopt: the PC has no
// code for the combination.
std::optional<TerminalInput> to_pc_input(const TermKey& key);

}  // namespace tsrdesk::terminal
