// From terminal keys to PC key codes, lock-key toggles and host actions.
#include "terminal/term_key.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "terminal/paste_text.h"

namespace tsrdesk::terminal {

namespace {

using platform::KeyEvent;
using platform::KeyShift;
using platform::ShiftKey;

TerminalInput stroke(std::uint16_t code) {
    return KeyInput{{KeyEvent::stroke(code)}};
}

TerminalInput toggle(ShiftKey key) {
    return KeyInput{platform::tap(key)};
}

bool is_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character typed without Ctrl or Alt: its CP437 form, or a stand-in (ã types a).
std::optional<TerminalInput> typed(char32_t c) {
    std::string utf8;
    platform::append_utf8(utf8, c);
    const PasteText text = paste_to_cp437(utf8);
    if (text.cp437.empty() || text.cp437 == "\r" || text.cp437 == "\t") return std::nullopt;
    return KeyInput{platform::strokes_for_text(text.cp437)};
}

// The key table's key of each named key, in the order of NamedKey.
constexpr auto kNamedKeys = [] {
    constexpr std::array<std::string_view, 26> kNames = {
        "Esc",  "Enter", "Tab",  "Backspace", "Ins",   "Del", "Home", "End", "PgUp",
        "PgDn", "Up",    "Down", "Left",      "Right", "F1",  "F2",   "F3",  "F4",
        "F5",   "F6",    "F7",   "F8",        "F9",    "F10", "F11",  "F12"};
    static_assert(kNames.size() == static_cast<std::size_t>(NamedKey::F12) + 1);
    std::array<platform::PcKey, kNames.size()> keys{};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        keys[i] = platform::find_key(kNames[i]).value();
    return keys;
}();

// Ctrl wins over Alt, Alt over Shift.
KeyShift shift_of(Modifiers mods) {
    return mods.ctrl    ? KeyShift::Ctrl
           : mods.alt   ? KeyShift::Alt
           : mods.shift ? KeyShift::Shift
                        : KeyShift::None;
}

std::optional<TerminalInput> word_stroke(std::uint16_t word) {
    if (word == 0) return std::nullopt;
    return stroke(word);
}

std::optional<TerminalInput> named(NamedKey key, Modifiers mods) {
    // Ins alone or with Shift toggles the insert state in the BIOS, which also buffers 5200h.
    if (key == NamedKey::Insert && !mods.ctrl && !mods.alt) return toggle(ShiftKey::Insert);
    if (key == NamedKey::F12 && mods == Modifiers{}) return HostAction::Screenshot;
    return word_stroke(kNamedKeys[static_cast<std::size_t>(key)].word(shift_of(mods)));
}

// The key of printable ASCII `c` outside the keypad, or nothing.
std::optional<platform::PcKey> key_typing(char32_t c) {
    if (c > 0x7E) return std::nullopt;
    return platform::key_typing(static_cast<char>(c));
}

// The character Shift makes of `c` on a US layout ('a' -> 'A', '1' -> '!'); `c` itself when
// Shift changes nothing.
char32_t shifted(char32_t c) {
    const auto key = key_typing(c);
    if (!key || platform::key_char(key->plain) != static_cast<char>(c)) return c;
    return static_cast<unsigned char>(platform::key_char(key->shift));
}

// A keypad character: the word of its keypad key with Num Lock on, which is the key's Shift
// word (the digit or sign). Characters of keys the table does not hold are typed.
std::optional<TerminalInput> keypad(char32_t c) {
    for (const platform::PcKey& key : platform::kPcKeys)
        if (key.area == platform::KeyArea::Keypad &&
            static_cast<unsigned char>(platform::key_char(key.shift)) == c)
            return stroke(key.shift);
    return typed(c);
}

std::optional<TerminalInput> character(char32_t ch, Modifiers mods) {
    const char32_t c = mods.shift ? shifted(ch) : ch;
    if (mods.ctrl) {
        // Alt-Ctrl-letter is the way to type the PC's Ctrl-letters the terminal gives other
        // meanings; Ctrl-Z alone suspends the desk.
        if (mods.alt) {
            if (!is_letter(c)) return std::nullopt;
        } else if (c == 'z' || c == 'Z') {
            return HostAction::Suspend;
        }
        // Ctrl gives the same word with Shift or without.
        if (const auto key = key_typing(c)) return word_stroke(key->ctrl);
        return std::nullopt;
    }
    if (mods.alt) {
        // With Alt, Shift changes nothing on the PC, so Alt-Shift-letters are free for the
        // lock keys a terminal cannot report.
        switch (c) {
            case 'N':
                return toggle(ShiftKey::NumLock);
            case 'C':
                return toggle(ShiftKey::CapsLock);
            case 'S':
                return toggle(ShiftKey::ScrollLock);
            default:
                break;
        }
        // Alt with a letter or the unshifted character of a key; other characters are typed
        // as they are.
        const auto key = key_typing(c);
        const bool unshifted =
            key && (is_letter(c) || platform::key_char(key->plain) == static_cast<char>(c));
        if (unshifted && key->alt != 0) return stroke(key->alt);
        return typed(c);
    }
    return typed(c);
}

}  // namespace

std::optional<TerminalInput> to_pc_input(const TermKey& key) {
    switch (key.kind) {
        case TermKey::Kind::Named:
            return named(key.named, key.mods);
        case TermKey::Kind::Char:
            return character(key.ch, key.mods);
        case TermKey::Kind::Keypad:
            return keypad(key.ch);
        case TermKey::Kind::Lock:
            return toggle(key.lock);
        case TermKey::Kind::PrintScreen:
            return HostAction::Screenshot;
    }
    return std::nullopt;
}

}  // namespace tsrdesk::terminal
