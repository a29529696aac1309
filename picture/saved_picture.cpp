// Naming and writing the desk's pictures.
#include "picture/saved_picture.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "picture/atomic_file.h"
#include "picture/picture_error.h"

namespace tsrdesk::picture {

namespace {

constexpr int kMaxSameSecond = 99;

std::string stem_for(const std::tm& t) {
    char text[48];
    std::snprintf(text, sizeof text, "tsrdesk-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

SavedPicture free_names(const std::filesystem::path& folder, const std::string& stem) {
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        const std::string name = n == 1 ? stem : stem + "-" + std::to_string(n);
        SavedPicture names{folder / (name + ".png"), folder / (name + ".txt")};
        std::error_code ignored;
        if (!std::filesystem::exists(names.png, ignored) &&
            !std::filesystem::exists(names.text, ignored))
            return names;
    }
    throw PictureError("cannot save a picture in " + folder.string() + ": " +
                       std::to_string(kMaxSameSecond) + " pictures named " + stem +
                       " are already there");
}

}  // namespace

SavedPicture save_screen_picture(const platform::Screen& screen, const std::tm& local_time,
                                 const PictureOptions& options, const Environment& environment) {
    std::filesystem::path folder;
    try {
        folder = pictures_directory(environment);
        std::filesystem::create_directories(folder);
    } catch (const std::filesystem::filesystem_error& e) {
        throw PictureError(
            "cannot save a picture in " +
            (folder.empty() ? std::string("the current directory") : folder.string()) + ": " +
            e.code().message());
    }
    const SavedPicture names = free_names(folder, stem_for(local_time));
    write_screen_png(screen, names.png, options);
    const std::string text = screen.text();
    try {
        write_file_atomically(names.text,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                              "text file");
    } catch (const PictureError&) {
        std::error_code ignored;
        std::filesystem::remove(names.png, ignored);
        throw;
    }
    return names;
}

}  // namespace tsrdesk::picture
