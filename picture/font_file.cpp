// Font files: zlib reads gzip-compressed and plain files alike.
#include "picture/font_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "files/open_file.h"
#include "picture/picture_error.h"

namespace tsrdesk::picture {

namespace {

// The largest console font (65536 glyphs of 32 lines) with its table fits well inside this;
// anything bigger is not a font, and the limit keeps a compressed bomb from filling memory.
constexpr std::size_t kMaxFontBytes = std::size_t{4} << 20;

struct GzClose {
    void operator()(gzFile file) const { gzclose(file); }
};

std::string hint_for(const std::string& path) {
    if (path != kDefaultFontPath) return "";
    return " (the PC font comes with Debian's console-data package: install it, or name "
           "another PSF font)";
}

std::vector<std::uint8_t> read_unpacked(const std::string& path) {
    files::OpenFile opened;
    try {
        opened = files::open_for_reading(path);
    } catch (const files::OpenError& e) {
        throw PictureError("cannot read font " + path + ": " + e.what() +
                           (e.error() == ENOENT ? hint_for(path) : ""));
    }
    errno = 0;
    const std::unique_ptr<gzFile_s, GzClose> file(gzdopen(opened.fd.get(), "rb"));
    if (!file) {
        const std::string why = errno != 0 ? std::strerror(errno) : "out of memory";
        throw PictureError("cannot read font " + path + ": " + why);
    }
    (void)opened.fd.release();  // gzclose closes it
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        const int n = gzread(file.get(), chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > kMaxFontBytes)
            throw PictureError("cannot use font " + path + ": it unpacks to more than " +
                               std::to_string(kMaxFontBytes >> 20) + " MiB, not a console font");
    }
    int status = Z_OK;
    const char* message = gzerror(file.get(), &status);
    if (status != Z_OK && status != Z_STREAM_END) {
        const std::string why = status == Z_ERRNO ? std::strerror(errno) : message;
        throw PictureError("cannot read font " + path + ": " + why);
    }
    return bytes;
}

}  // namespace

PsfFont load_font(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_unpacked(path);
    return PsfFont::parse(bytes, path);
}

}  // namespace tsrdesk::picture
