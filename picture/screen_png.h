// A screen straight to a PNG file: font, rendering, encoding and the atomic write in one call.
#pragma once

#include <filesystem>
#include <string>

#include "picture/font_file.h"
#include "platform/screen.h"

namespace tsrdesk::picture {

struct PictureOptions {
    int scale = 1;  // 1 to 4
    std::string font_path = kDefaultFontPath;
};

// Writes `screen` as a PNG at `path`, replacing a file already there. Throws PictureError when
// the font cannot be used, the scale or the screen cannot be drawn, or the file cannot be
// written (nothing is left behind then).
void write_screen_png(const platform::Screen& screen, const std::filesystem::path& path,
                      const PictureOptions& options = {});

}  // namespace tsrdesk::picture
