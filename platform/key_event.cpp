// Scan codes of the US keyboard layout for typing text.
#include "platform/key_event.h"

#include <array>

namespace tsrdesk::platform {

namespace {

// Scan code of each printable ASCII character (20h-7Eh); shifted characters share the scan
// code of their key.
constexpr std::array<std::uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,  // space ! " # $ % & ' ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                    // : ; < = > ? @
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // A-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                // [ \ ] ^ _ `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // a-z
    0x1A, 0x2B, 0x1B, 0x29,                                            // { | } ~
};

std::uint16_t code_for(unsigned char c) {
    const auto word = [](std::uint8_t scan, unsigned char ch) {
        return static_cast<std::uint16_t>((scan << 8) | ch);
    };
    switch (c) {
        case '\r':
        case '\n':
            return 0x1C0D;
        case '\b':
            return 0x0E08;
        case '\t':
            return 0x0F09;
        case 0x1B:
            return 0x011B;
        default:
            break;
    }
    if (c >= 0x20 && c <= 0x7E) return word(kPrintableScan[c - 0x20], c);
    if (c >= 0x01 && c <= 0x1A) return word(kPrintableScan['a' - 0x20 + c - 1], c);
    return word(0, c);  // Alt and keypad digits give scan code 0
}

}  // namespace

std::uint8_t KeyEvent::scan_code() const {
    if (kind == Kind::Stroke) return static_cast<std::uint8_t>(code >> 8);
    static constexpr std::array<std::uint8_t, 8> kShiftScan = {0x36, 0x2A, 0x1D, 0x38,
                                                               0x46, 0x45, 0x3A, 0x52};
    return kShiftScan[static_cast<std::size_t>(key)];
}

std::vector<KeyEvent> tap(ShiftKey key) {
    return {KeyEvent::press(key), KeyEvent::release(key)};
}

std::vector<KeyEvent> strokes_for_text(std::string_view text) {
    std::vector<KeyEvent> events;
    events.reserve(text.size());
    for (const char c : text)
        events.push_back(KeyEvent::stroke(code_for(static_cast<unsigned char>(c))));
    return events;
}

}  // namespace tsrdesk::platform
