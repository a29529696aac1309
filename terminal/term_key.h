// A key as a terminal reports it, and the PC input it becomes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/key_event.h"
#include "terminal/pc_keys.h"
#include "terminal/terminal_input.h"

namespace tsrdesk::terminal {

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
// takes a screenshot. nullopt: the PC has no code for the combination.
std::optional<TerminalInput> to_pc_input(const TermKey& key);

}  // namespace tsrdesk::terminal
