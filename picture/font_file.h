// Reading a console font from its file, gzip-compressed or plain.
#pragma once

#include <string>

#include "picture/psf_font.h"

namespace tsrdesk::picture {

// The PC font of Debian's console-data package, read at run time.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Reads and parses the PSF font at `path`. Throws PictureError naming the file when it cannot
// be read, is not a usable font, or is implausibly large.
PsfFont load_font(const std::string& path = kDefaultFontPath);

}  // namespace tsrdesk::picture
