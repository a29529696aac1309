// Draws a text screen as a VGA shows it: 9-pixel-wide character cells, the 16 text colours,
// the attribute's bit 7 as a bright background, and the hardware cursor.
#pragma once

#include "picture/indexed_image.h"
#include "picture/psf_font.h"
#include "platform/screen.h"

namespace tsrdesk::picture {

inline constexpr int kCellWidth = 9;
inline constexpr int kMinScale = 1, kMaxScale = 4;

// The screen in cells of 9 x font height pixels (720 x 400 for 80 x 25 with a 16-line font),
// each side multiplied by `scale`. The 9th column of a cell is the background, except for the
// line-drawing characters C0h-DFh, where it repeats the 8th so that lines join. Throws
// PictureError for a screen in a graphics mode or a scale outside 1 to 4.
IndexedImage render_text_screen(const platform::Screen& screen, const PsfFont& font, int scale = 1);

}  // namespace tsrdesk::picture
