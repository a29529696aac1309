// Making and removing the demo's copy of the book.
#include "apps/book_copy.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tsrdesk::app {

namespace fs = std::filesystem;

BookCopy::BookCopy(const fs::path& book) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "tsrdesk-demo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error(
            "the demo clock works on a copy of the book, but no folder for it "
            "can be made in " +
            base.string() + ": " + std::strerror(errno));
    folder_ = pattern;
    copy_ = folder_ / (book.has_filename() ? book.filename() : fs::path("appointments"));
    const fs::file_status status = fs::status(book, error);
    if (!fs::exists(status)) return;
    const auto refuse = [&](const std::string& why) {
        fs::remove_all(folder_, error);
        throw std::runtime_error("the demo clock works on a copy of the book " + book.string() +
                                 ", which " + why);
    };
    if (!fs::is_regular_file(status)) refuse("is not a regular file");
    if (!fs::copy_file(book, copy_, error)) refuse("cannot be copied: " + error.message());
}

BookCopy::~BookCopy() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

}  // namespace tsrdesk::app
