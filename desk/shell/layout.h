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
inline constexpr std::uint16_t kTickHookEntry = 0x011C;    // INT 1Ch hook
inline constexpr std::uint16_t kImageEnd = 0x0120;
inline constexpr std::uint16_t kDataBegin = 0x0200;
inline constexpr std::uint16_t kDataEnd = 0xE000;  // the stack grows down from FFFEh to here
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
