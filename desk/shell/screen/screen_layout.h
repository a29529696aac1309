// Where things stand on the desk's 80x25 screen: its fixed rows and its boxes.
#pragma once

#include "common/screen_rect.h"

namespace tsrdesk::shell::layout {

using common::ScreenPos;
using common::ScreenRect;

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
