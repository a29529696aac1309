// The keys of the PC's US keyboard: each key's name, its scan code and the key words the BIOS
// buffers for it alone and with Shift, Ctrl or Alt (scan code high, character low), as INT 16h
// AH=00h gives them on an AT with an enhanced keyboard. The one place that holds these words:
// the BIOS, the text typist, the terminal's key decoder, scripts and the desk read them here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tsrdesk::platform {

// Which of a key's words: the key alone or with one shift key held.
enum class KeyShift : std::uint8_t { None, Shift, Ctrl, Alt };

enum class KeyArea : std::uint8_t {
    Main,    // the typewriter keys, Esc, the function keys, the shift and lock keys
    Keypad,  // the numeric keypad: a cursor key, or with Shift (or Num Lock) its digit
    Gray,    // the enhanced keyboard's own cursor keys, which send E0h before the scan code
};

struct PcKey {
    std::string_view name;  // "Esc", "A", "1", "-", "PgUp", "F10", "Pad7", "LShift"
    std::uint8_t scan = 0;  // the make code on port 60h; the break code adds 80h
    KeyArea area = KeyArea::Main;
    // 0: the PC has no word for the key with that shift (the shift and lock keys have none).
    std::uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;

    [[nodiscard]] constexpr std::uint16_t word(KeyShift s) const {
        switch (s) {
            case KeyShift::Shift:
                return shift;
            case KeyShift::Ctrl:
                return ctrl;
            case KeyShift::Alt:
                return alt;
            case KeyShift::None:
                break;
        }
        return plain;
    }
};

// The character of a key word, its low byte.
[[nodiscard]] constexpr char key_char(std::uint16_t word) {
    return static_cast<char>(word & 0xFF);
}

namespace key_table {

constexpr PcKey main(std::string_view name, std::uint8_t scan, std::uint16_t plain,
                     std::uint16_t shift, std::uint16_t ctrl, std::uint16_t alt) {
    return {name, scan, KeyArea::Main, plain, shift, ctrl, alt};
}
// A key that types a letter: Ctrl gives the letter's control character, Alt no character.
constexpr PcKey letter(char upper, std::uint8_t scan) {
    const auto word = [scan](int ch) { return static_cast<std::uint16_t>(scan << 8 | ch); };
    const std::string_view names = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return main(names.substr(static_cast<std::size_t>(upper - 'A'), 1), scan,
                word(upper - 'A' + 'a'), word(upper), word(upper - 'A' + 1), word(0));
}
constexpr PcKey shift_key(std::string_view name, std::uint8_t scan) {
    return {name, scan, KeyArea::Main, 0, 0, 0, 0};
}
constexpr PcKey keypad(std::string_view name, std::uint8_t scan, std::uint16_t plain,
                       std::uint16_t shift, std::uint16_t ctrl, std::uint16_t alt) {
    return {name, scan, KeyArea::Keypad, plain, shift, ctrl, alt};
}
// A gray cursor key: Shift changes nothing, and through AH=00h its words are those of the
// keypad's cursor key (the E0h the BIOS keeps as its character reads as 00h).
constexpr PcKey gray(std::string_view name, std::uint8_t scan, std::uint16_t ctrl,
                     std::uint16_t alt) {
    const auto plain = static_cast<std::uint16_t>(scan << 8);
    return {name, scan, KeyArea::Gray, plain, plain, ctrl, alt};
}

}  // namespace key_table

// In scan code order; the gray keys after the keypad keys whose scan codes they share.
inline constexpr auto kPcKeys = [] {
    using namespace key_table;
    return std::array{
        main("Esc", 0x01, 0x011B, 0x011B, 0x011B, 0x0100),
        main("1", 0x02, 0x0231, 0x0221, 0, 0x7800),
        main("2", 0x03, 0x0332, 0x0340, 0x0300, 0x7900),
        main("3", 0x04, 0x0433, 0x0423, 0, 0x7A00),
        main("4", 0x05, 0x0534, 0x0524, 0, 0x7B00),
        main("5", 0x06, 0x0635, 0x0625, 0, 0x7C00),
        main("6", 0x07, 0x0736, 0x075E, 0x071E, 0x7D00),
        main("7", 0x08, 0x0837, 0x0826, 0, 0x7E00),
        main("8", 0x09, 0x0938, 0x092A, 0, 0x7F00),
        main("9", 0x0A, 0x0A39, 0x0A28, 0, 0x8000),
        main("0", 0x0B, 0x0B30, 0x0B29, 0, 0x8100),
        main("-", 0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200),
        main("=", 0x0D, 0x0D3D, 0x0D2B, 0, 0x8300),
        main("Backspace", 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00),
        main("Tab", 0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500),
        letter('Q', 0x10),
        letter('W', 0x11),
        letter('E', 0x12),
        letter('R', 0x13),
        letter('T', 0x14),
        letter('Y', 0x15),
        letter('U', 0x16),
        letter('I', 0x17),
        letter('O', 0x18),
        letter('P', 0x19),
        main("[", 0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00),
        main("]", 0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00),
        main("Enter", 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00),
        shift_key("Ctrl", 0x1D),
        letter('A', 0x1E),
        letter('S', 0x1F),
        letter('D', 0x20),
        letter('F', 0x21),
        letter('G', 0x22),
        letter('H', 0x23),
        letter('J', 0x24),
        letter('K', 0x25),
        letter('L', 0x26),
        main(";", 0x27, 0x273B, 0x273A, 0, 0x2700),
        main("'", 0x28, 0x2827, 0x2822, 0, 0x2800),
        main("`", 0x29, 0x2960, 0x297E, 0, 0x2900),
        shift_key("LShift", 0x2A),
        main("\\", 0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00),
        letter('Z', 0x2C),
        letter('X', 0x2D),
        letter('C', 0x2E),
        letter('V', 0x2F),
        letter('B', 0x30),
        letter('N', 0x31),
        letter('M', 0x32),
        main(",", 0x33, 0x332C, 0x333C, 0, 0x3300),
        main(".", 0x34, 0x342E, 0x343E, 0, 0x3400),
        main("/", 0x35, 0x352F, 0x353F, 0, 0x3500),
        shift_key("RShift", 0x36),
        keypad("Pad*", 0x37, 0x372A, 0x372A, 0x9600, 0x3700),
        shift_key("Alt", 0x38),
        main("Space", 0x39, 0x3920, 0x3920, 0x3920, 0x3920),
        shift_key("CapsLock", 0x3A),
        main("F1", 0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800),
        main("F2", 0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900),
        main("F3", 0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00),
        main("F4", 0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00),
        main("F5", 0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00),
        main("F6", 0x40, 0x4000, 0x5900, 0x6300, 0x6D00),
        main("F7", 0x41, 0x4100, 0x5A00, 0x6400, 0x6E00),
        main("F8", 0x42, 0x4200, 0x5B00, 0x6500, 0x6F00),
        main("F9", 0x43, 0x4300, 0x5C00, 0x6600, 0x7000),
        main("F10", 0x44, 0x4400, 0x5D00, 0x6700, 0x7100),
        shift_key("NumLock", 0x45),
        shift_key("ScrollLock", 0x46),
        // Alt with a keypad digit enters a character code: no word of its own.
        keypad("Pad7", 0x47, 0x4700, 0x4737, 0x7700, 0),
        keypad("Pad8", 0x48, 0x4800, 0x4838, 0x8D00, 0),
        keypad("Pad9", 0x49, 0x4900, 0x4939, 0x8400, 0),
        keypad("Pad-", 0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00),
        keypad("Pad4", 0x4B, 0x4B00, 0x4B34, 0x7300, 0),
        keypad("Pad5", 0x4C, 0, 0x4C35, 0x8F00, 0),
        keypad("Pad6", 0x4D, 0x4D00, 0x4D36, 0x7400, 0),
        keypad("Pad+", 0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00),
        keypad("Pad1", 0x4F, 0x4F00, 0x4F31, 0x7500, 0),
        keypad("Pad2", 0x50, 0x5000, 0x5032, 0x9100, 0),
        keypad("Pad3", 0x51, 0x5100, 0x5133, 0x7600, 0),
        keypad("Pad0", 0x52, 0x5200, 0x5230, 0x9200, 0),
        keypad("Pad.", 0x53, 0x5300, 0x532E, 0x9300, 0),
        gray("Home", 0x47, 0x7700, 0x9700),
        gray("Up", 0x48, 0x8D00, 0x9800),
        gray("PgUp", 0x49, 0x8400, 0x9900),
        gray("Left", 0x4B, 0x7300, 0x9B00),
        gray("Right", 0x4D, 0x7400, 0x9D00),
        gray("End", 0x4F, 0x7500, 0x9F00),
        gray("Down", 0x50, 0x9100, 0xA000),
        gray("PgDn", 0x51, 0x7600, 0xA100),
        gray("Ins", 0x52, 0x9200, 0xA200),
        gray("Del", 0x53, 0x9300, 0xA300),
        main("F11", 0x57, 0x8500, 0x8700, 0x8900, 0x8B00),
        main("F12", 0x58, 0x8600, 0x8800, 0x8A00, 0x8C00),
    };
}();

// The key of that name.
[[nodiscard]] constexpr std::optional<PcKey> find_key(std::string_view name) {
    for (const PcKey& key : kPcKeys)
        if (key.name == name) return key;
    return std::nullopt;
}

// The key outside the keypad that types printable ASCII `c` (20h-7Eh) alone or with Shift;
// nothing for any other character.
[[nodiscard]] constexpr std::optional<PcKey> key_typing(char c) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    for (const PcKey& key : kPcKeys)
        if (key.area != KeyArea::Keypad && key.plain != 0 &&
            (key_char(key.plain) == c || key_char(key.shift) == c))
            return key;
    return std::nullopt;
}

// The word of "Esc", "Shift-Tab", "Ctrl-Left", "Alt-F1": a key's name after at most one of
// Shift-, Ctrl- and Alt-. 0 when there is no such key or the PC has no word for it.
[[nodiscard]] constexpr std::uint16_t key_word(std::string_view combination) {
    KeyShift shift = KeyShift::None;
    constexpr std::array<std::pair<std::string_view, KeyShift>, 3> kPrefixes = {
        {{"Shift-", KeyShift::Shift}, {"Ctrl-", KeyShift::Ctrl}, {"Alt-", KeyShift::Alt}}};
    for (const auto& [prefix, s] : kPrefixes)
        if (combination.size() > prefix.size() && combination.starts_with(prefix)) {
            combination.remove_prefix(prefix.size());
            shift = s;
            break;
        }
    const auto key = find_key(combination);
    return key ? key->word(shift) : std::uint16_t{0};
}

// key_word for constants: a name without a word does not compile.
consteval std::uint16_t key_word_of(std::string_view combination) {
    const std::uint16_t word = key_word(combination);
    if (word == 0) throw "no key word of that name";
    return word;
}

}  // namespace tsrdesk::platform
