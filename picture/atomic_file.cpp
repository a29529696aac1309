// A picture's file written whole or not at all, with the picture's kind of error.
#include "picture/atomic_file.h"

#include <string>

#include "files/atomic_file.h"
#include "picture/picture_error.h"

namespace tsrdesk::picture {

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string_view what) {
    try {
        files::write_file_atomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const files::AtomicWriteError& e) {
        throw PictureError("cannot write " + std::string(what) + " " + path.string() + ": " +
                           e.what());
    }
}

}  // namespace tsrdesk::picture
