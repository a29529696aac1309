// The desk's key words, from the platform's key table (scan code high, character low), and
// the line editor's codes for them.
#pragma once

#include <cstdint>

#include "platform/pc_keys.h"

namespace tsrdesk::shell::keys {

inline constexpr std::uint16_t kEsc = platform::key_word_of("Esc");
inline constexpr std::uint16_t kEnter = platform::key_word_of("Enter");
inline constexpr std::uint16_t kTab = platform::key_word_of("Tab");
inline constexpr std::uint16_t kShiftTab = platform::key_word_of("Shift-Tab");
inline constexpr std::uint16_t kF1 = platform::key_word_of("F1");
inline constexpr std::uint16_t kF2 = platform::key_word_of("F2");
inline constexpr std::uint16_t kF10 = platform::key_word_of("F10");
inline constexpr std::uint16_t kUp = platform::key_word_of("Up");
inline constexpr std::uint16_t kDown = platform::key_word_of("Down");
inline constexpr std::uint16_t kLeft = platform::key_word_of("Left");
inline constexpr std::uint16_t kRight = platform::key_word_of("Right");
inline constexpr std::uint16_t kPgUp = platform::key_word_of("PgUp");
inline constexpr std::uint16_t kPgDn = platform::key_word_of("PgDn");
inline constexpr std::uint16_t kCtrlPgUp = platform::key_word_of("Ctrl-PgUp");
inline constexpr std::uint16_t kCtrlPgDn = platform::key_word_of("Ctrl-PgDn");
inline constexpr std::uint16_t kHome = platform::key_word_of("Home");
inline constexpr std::uint16_t kEnd = platform::key_word_of("End");
inline constexpr std::uint16_t kIns = platform::key_word_of("Ins");
inline constexpr std::uint16_t kDel = platform::key_word_of("Del");
inline constexpr std::uint16_t kSpace = platform::key_word_of("Space");
inline constexpr std::uint16_t kCtrlC = platform::key_word_of("Ctrl-C");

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
