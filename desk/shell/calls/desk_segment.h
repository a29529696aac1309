// Where things stand: the routines in the desk's image, its data area, and the screen's rows
// and boxes.
#pragma once

#include <cstdint>

#include "common/screen_rect.h"

namespace tsrdesk::shell::layout {

using common::ScreenPos;
using common::ScreenRect;

// --- The desk's segment: PSP, image, data, stack ---
inline constexpr std::uint16_t kKeySourceEntry = 0x0110;   // far: the line editor's keys
inline constexpr std::uint16_t kDeleteHookEntry = 0x0114;  // far: the editor's deletion hook
inline constexpr std::uint16_t kKeyHookEntry = 0x0118;     // INT 16h hook
inline constexpr std::uint16_t kTimerHookEntry = 0x011C;   // INT 08h hook
inline constexpr std::uint16_t kImageEnd = 0x0120;
inline constexpr std::uint16_t kDataBegin = 0x0200;
inline constexpr std::uint16_t kDataEnd = 0xD000;
// The calls of the appointment book run on a stack of their own, D000h-DFFEh: they may come
// from the timer hook, deep inside a dialog's call, whose frames they must not overwrite.
inline constexpr std::uint16_t kBookStackTop = 0xDFFE;
// The desk's own stack grows down from FFFEh to E000h.
inline constexpr std::uint16_t kParagraphs = 0x1000;

// --- The screen ---
inline constexpr int kTitleRow = 0;
inline constexpr int kHintRow = 23;
inline constexpr int kKeysRow = 24;
// The status line's first cell; it runs 38 columns, to the right edge.
inline constexpr ScreenPos kStatusLine{0, 42};
inline constexpr ScreenPos kMenuCorner{2, 1};
inline constexpr ScreenRect kTodayPanel{{2, 18}, {22, 79}};
// What a view of the whole desk (the appointment list) covers.
inline constexpr ScreenRect kWorkArea{{1, 0}, {22, 79}};
// Where questions stand (their boxes are centred on column 40).
inline constexpr int kQuestionRow = 10;

}  // namespace tsrdesk::shell::layout
