// Typing text on the US keyboard, and the scan codes of key events, from the key table.
#include "platform/key_event.h"

#include <array>

#include "platform/pc_keys.h"

namespace tsrdesk::platform {

namespace {

// The key of each shift key, in the order of ShiftKey.
constexpr std::array<std::string_view, 8> kShiftKeyNames = {
    "RShift", "LShift", "Ctrl", "Alt", "ScrollLock", "NumLock", "CapsLock", "Ins"};

constexpr std::array<std::uint8_t, 8> kShiftKeyScans = [] {
    std::array<std::uint8_t, 8> scans{};
    for (std::size_t i = 0; i < scans.size(); ++i)
        scans[i] = find_key(kShiftKeyNames[i])->scan;
    return scans;
}();

// The stroke of each ASCII character typed as text: a key's word alone or with Shift for the
// printable ones, the Enter, Backspace, Tab and Esc keys for CR and LF, BS, HT and ESC, Ctrl
// with a letter for the other control characters 01h-1Ah. Anything else has scan code 0, as
// characters entered with Alt on the keypad have.
constexpr std::array<std::uint16_t, 128> kAsciiStrokes = [] {
    std::array<std::uint16_t, 128> words{};
    for (std::size_t c = 0; c < words.size(); ++c)
        words[c] = static_cast<std::uint16_t>(c);
    for (char c = 0x20; c <= 0x7E; ++c) {
        const auto key = key_typing(c);
        words[static_cast<std::size_t>(c)] = key_char(key->plain) == c ? key->plain : key->shift;
    }
    for (char c = 'A'; c <= 'Z'; ++c)
        words[static_cast<std::size_t>(c - 'A' + 1)] = find_key(std::string_view(&c, 1))->ctrl;
    words['\r'] = words['\n'] = key_word("Enter");
    words['\b'] = key_word("Backspace");
    words['\t'] = key_word("Tab");
    words[0x1B] = key_word("Esc");
    return words;
}();

std::uint16_t stroke_of(unsigned char c) {
    return c < kAsciiStrokes.size() ? kAsciiStrokes[c] : std::uint16_t{c};
}

}  // namespace

std::optional<ShiftKey> shift_key_named(std::string_view name) {
    for (std::size_t i = 0; i < kShiftKeyNames.size(); ++i)
        if (kShiftKeyNames[i] == name) return static_cast<ShiftKey>(i);
    return std::nullopt;
}

std::uint8_t KeyEvent::scan_code() const {
    if (kind == Kind::Stroke) return static_cast<std::uint8_t>(code >> 8);
    return kShiftKeyScans[static_cast<std::size_t>(key)];
}

std::vector<KeyEvent> tap(ShiftKey key) {
    return {KeyEvent::press(key), KeyEvent::release(key)};
}

std::vector<KeyEvent> strokes_for_text(std::string_view text) {
    std::vector<KeyEvent> events;
    events.reserve(text.size());
    for (const char c : text)
        events.push_back(KeyEvent::stroke(stroke_of(static_cast<unsigned char>(c))));
    return events;
}

}  // namespace tsrdesk::platform
