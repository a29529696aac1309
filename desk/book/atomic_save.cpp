// The book's saves: the shared atomic write, through the one temporary file the book's lock
// guards, with the book's kind of error.
#include "desk/book/atomic_save.h"

#include <string>

#include "desk/book/book_error.h"

namespace tsrdesk::book {

std::filesystem::path temporary_path(const std::filesystem::path& path) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + name + ".new".
    std::string name = ".";
    name += path.filename().string();
    name += ".new";
    return path.parent_path() / name;
}

void save_atomically(const std::filesystem::path& path, std::string_view content,
                     const SaveObserver& observer) {
    try {
        files::write_file_atomically(path, content, {temporary_path(path), 0600, observer});
    } catch (const files::AtomicWriteError& e) {
        const std::string outcome = e.replaced() ? "; the new content is in place but may not be "
                                                   "on disk yet"
                                                 : "; the file is unchanged";
        throw BookError("cannot save " + path.string() + ": " + e.what() + outcome);
    }
}

}  // namespace tsrdesk::book
