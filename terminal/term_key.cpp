// From terminal keys to PC key codes, lock-key toggles and host actions.
#include "terminal/term_key.h"

#include <string>

#include "platform/cp437.h"
#include "terminal/paste_text.h"

namespace tsrdesk::terminal {

namespace {

using platform::KeyEvent;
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

std::optional<TerminalInput> named(NamedKey key, Modifiers mods) {
    if (key == NamedKey::Insert) {
        // Ins toggles the insert state in the BIOS, which also buffers 5200h.
        if (mods.ctrl) return stroke(0x9200);
        if (mods.alt) return stroke(0xA200);
        return toggle(ShiftKey::Insert);
    }
    if (key == NamedKey::F12 && mods == Modifiers{}) return HostAction::Screenshot;
    if (const auto code = named_key_code(key, mods)) return stroke(*code);
    return std::nullopt;
}

std::optional<TerminalInput> keypad(char32_t c) {
    // The keypad's own scan codes with Num Lock on.
    switch (c) {
        case '7':
            return stroke(0x4737);
        case '8':
            return stroke(0x4838);
        case '9':
            return stroke(0x4939);
        case '4':
            return stroke(0x4B34);
        case '5':
            return stroke(0x4C35);
        case '6':
            return stroke(0x4D36);
        case '1':
            return stroke(0x4F31);
        case '2':
            return stroke(0x5032);
        case '3':
            return stroke(0x5133);
        case '0':
            return stroke(0x5230);
        case '.':
            return stroke(0x532E);
        case '*':
            return stroke(0x372A);
        case '-':
            return stroke(0x4A2D);
        case '+':
            return stroke(0x4E2B);
        default:
            return typed(c);
    }
}

std::optional<TerminalInput> character(char32_t ch, Modifiers mods) {
    const char32_t c = mods.shift ? shifted_us(ch) : ch;
    if (mods.ctrl) {
        // Alt-Ctrl-letter is the way to type the PC's Ctrl-letters the terminal gives other
        // meanings; Ctrl-Z alone suspends the desk.
        if (mods.alt) {
            if (!is_letter(c)) return std::nullopt;
        } else if (c == 'z' || c == 'Z') {
            return HostAction::Suspend;
        }
        if (const auto code = ctrl_char_code(c)) return stroke(*code);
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
        if (const auto code = alt_char_code(c)) return stroke(*code);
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
