// Readable forms of decoded terminal input.
#include "terminal/terminal_input.h"

#include <cstdio>

#include "platform/cp437.h"

namespace tsrdesk::terminal {

namespace {

std::string shift_key_name(platform::ShiftKey key) {
    using platform::ShiftKey;
    switch (key) {
        case ShiftKey::RightShift:
            return "RightShift";
        case ShiftKey::LeftShift:
            return "LeftShift";
        case ShiftKey::Ctrl:
            return "Ctrl";
        case ShiftKey::Alt:
            return "Alt";
        case ShiftKey::ScrollLock:
            return "ScrollLock";
        case ShiftKey::NumLock:
            return "NumLock";
        case ShiftKey::CapsLock:
            return "CapsLock";
        case ShiftKey::Insert:
            return "Insert";
    }
    return "?";
}

std::string describe_keys(const KeyInput& keys) {
    const auto& e = keys.events;
    if (e.size() == 2 && e[0].kind == platform::KeyEvent::Kind::Press &&
        e[1].kind == platform::KeyEvent::Kind::Release && e[0].key == e[1].key)
        return "tap " + shift_key_name(e[0].key);
    std::string out = "key";
    for (const auto& event : e) {
        char hex[8];
        switch (event.kind) {
            case platform::KeyEvent::Kind::Stroke:
                std::snprintf(hex, sizeof hex, " %04X", event.code);
                out += hex;
                break;
            case platform::KeyEvent::Kind::Press:
                out += " press " + shift_key_name(event.key);
                break;
            case platform::KeyEvent::Kind::Release:
                out += " release " + shift_key_name(event.key);
                break;
        }
    }
    return out;
}

}  // namespace

std::string describe(const TerminalInput& input) {
    if (const auto* keys = std::get_if<KeyInput>(&input)) return describe_keys(*keys);
    if (const auto* paste = std::get_if<PasteInput>(&input)) {
        std::string out = "paste \"";
        for (const char c : paste->cp437) {
            if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else
                platform::append_utf8(out,
                                      platform::cp437_to_unicode(static_cast<std::uint8_t>(c)));
        }
        out += "\"";
        if (paste->dropped_chars > 0) out += " dropped " + std::to_string(paste->dropped_chars);
        if (paste->cut_chars > 0) out += " cut " + std::to_string(paste->cut_chars);
        return out;
    }
    switch (std::get<HostAction>(input)) {
        case HostAction::Screenshot:
            return "host Screenshot";
        case HostAction::Suspend:
            return "host Suspend";
    }
    return "host ?";
}

}  // namespace tsrdesk::terminal
