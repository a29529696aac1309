// Key words of the AT enhanced keyboard BIOS.
#include "terminal/pc_keys.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/key_event.h"

namespace tsrdesk::terminal {

namespace {

struct Codes {
    std::uint16_t plain, shift, ctrl, alt;  // 0: the PC has no code
};

// In the order of NamedKey. Escape's Ctrl and Shift forms are Escape itself; the gray cursor
// keys give the keypad's codes (4800h, not 48E0h), as INT 16h AH=00h reports both.
constexpr std::array<Codes, 26> kNamed = {{
    {0x011B, 0x011B, 0x011B, 0x0100},  // Escape
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x5200, 0x5200, 0x9200, 0xA200},  // Insert
    {0x5300, 0x5300, 0x9300, 0xA300},  // Delete
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PageUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PageDown
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
}};

constexpr std::uint16_t word(std::uint8_t scan, std::uint8_t ch) {
    return static_cast<std::uint16_t>((scan << 8) | ch);
}

constexpr std::string_view kUnshifted = "`1234567890-=[]\\;',./";
constexpr std::string_view kShifted = "~!@#$%^&*()_+{}|:\"<>?";

}  // namespace

std::optional<std::uint16_t> named_key_code(NamedKey key, Modifiers mods) {
    const Codes& c = kNamed[static_cast<std::size_t>(key)];
    const std::uint16_t code = mods.ctrl    ? c.ctrl
                               : mods.alt   ? c.alt
                               : mods.shift ? c.shift
                                            : c.plain;
    if (code == 0) return std::nullopt;
    return code;
}

std::uint8_t scan_code_of(char32_t c) {
    if (c < 0x20 || c > 0x7E) return 0;
    return platform::strokes_for_text(std::string(1, static_cast<char>(c))).front().scan_code();
}

char32_t shifted_us(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c < 0x80) {
        const auto at = kUnshifted.find(static_cast<char>(c));
        if (at != std::string_view::npos) return static_cast<unsigned char>(kShifted[at]);
    }
    return c;
}

std::optional<std::uint16_t> ctrl_char_code(char32_t c) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c >= 'a' && c <= 'z') return word(scan_code_of(c), static_cast<std::uint8_t>(c - 'a' + 1));
    switch (c) {
        case '[':
        case '{':
            return 0x1A1B;
        case '\\':
        case '|':
            return 0x2B1C;
        case ']':
        case '}':
            return 0x1B1D;
        case '2':
        case '@':
            return 0x0300;
        case '6':
        case '^':
            return 0x071E;
        case '-':
        case '_':
            return 0x0C1F;
        case ' ':
            return 0x3920;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint16_t> alt_char_code(char32_t c) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c >= 'a' && c <= 'z') return word(scan_code_of(c), 0);
    if (c >= '1' && c <= '9') return word(static_cast<std::uint8_t>(0x78 + (c - '1')), 0);
    switch (c) {
        case '0':
            return 0x8100;
        case '-':
            return 0x8200;
        case '=':
            return 0x8300;
        case '[':
        case ']':
        case ';':
        case '\'':
        case '`':
        case '\\':
        case ',':
        case '.':
        case '/':
            return word(scan_code_of(c), 0);
        case ' ':
            return 0x3920;
        default:
            return std::nullopt;
    }
}

}  // namespace tsrdesk::terminal
