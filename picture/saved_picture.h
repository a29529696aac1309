// The picture a person takes of the desk with one key: a PNG and a text copy of the screen,
// named after the local time, in their pictures folder.
#pragma once

#include <ctime>
#include <filesystem>

#include "picture/pictures_directory.h"
#include "picture/screen_png.h"
#include "platform/screen.h"

namespace tsrdesk::picture {

struct SavedPicture {
    std::filesystem::path png;
    std::filesystem::path text;  // the screen's rows as UTF-8 lines
};

// Writes tsrdesk-YYYYMMDD-HHMMSS.png and .txt for `local_time` into pictures_directory(),
// creating that folder if it is missing. Never replaces a file: a second picture within the
// same second gets the suffix -2, -3 and so on. Returns the paths written; throws PictureError
// with the reason otherwise, and then leaves neither file behind.
SavedPicture save_screen_picture(const platform::Screen& screen, const std::tm& local_time,
                                 const PictureOptions& options = {},
                                 const Environment& environment = process_environment);

}  // namespace tsrdesk::picture
