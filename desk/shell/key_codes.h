// Key words as the BIOS keyboard service gives them (scan code high, character low), and the
// line editor's codes for them.
#pragma once

#include <cstdint>

namespace tsrdesk::shell::keys {

inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kShiftTab = 0x0F00;
inline constexpr std::uint16_t kF1 = 0x3B00;
inline constexpr std::uint16_t kF2 = 0x3C00;
inline constexpr std::uint16_t kF10 = 0x4400;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kPgUp = 0x4900;
inline constexpr std::uint16_t kPgDn = 0x5100;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kIns = 0x5200;
inline constexpr std::uint16_t kDel = 0x5300;
inline constexpr std::uint16_t kSpace = 0x3920;
inline constexpr std::uint16_t kCtrlC = 0x2E03;

[[nodiscard]] constexpr std::uint8_t character(std::uint16_t key) {
    return static_cast<std::uint8_t>(key);
}
[[nodiscard]] constexpr std::uint8_t scan(std::uint16_t key) {
    return static_cast<std::uint8_t>(key >> 8);
}

// F10, and Ctrl-C, which a person on a terminal tries first: both ask whether to quit.
[[nodiscard]] constexpr bool is_quit_key(std::uint16_t key) {
    return key == kF10 || key == kCtrlC;
}

// The line editor's code of a BIOS key: the character, or 0100h + the scan code for an
// extended key.
[[nodiscard]] constexpr std::uint16_t editor_code(std::uint16_t key) {
    const std::uint8_t ch = character(key);
    return (ch == 0x00 || ch == 0xE0) ? static_cast<std::uint16_t>(0x0100 | scan(key)) : ch;
}

inline constexpr std::uint16_t kEditorEnter = 0x000D;
inline constexpr std::uint16_t kEditorEsc = 0x001B;
inline constexpr std::uint16_t kEditorTab = 0x0009;
inline constexpr std::uint16_t kEditorShiftTab = editor_code(kShiftTab);
inline constexpr std::uint16_t kEditorUp = editor_code(kUp);
inline constexpr std::uint16_t kEditorDown = editor_code(kDown);
inline constexpr std::uint16_t kEditorF2 = editor_code(kF2);
// Ins has no action in the editor: a key source that has nothing to give hands it over.
inline constexpr std::uint16_t kEditorNothing = editor_code(kIns);

static_assert(editor_code(kF10) == 0x0144 && editor_code(0x1E61) == 0x0061);

}  // namespace tsrdesk::shell::keys
