// The XDG data directory of the book.
#include "desk/book/book_path.h"

#include <cstdlib>

#include "desk/book/book_error.h"

namespace tsrdesk::book {

std::filesystem::path default_book_path(const Environment& env) {
    const auto get = [&](const char* name) -> std::filesystem::path {
        const char* value = env ? env(name) : std::getenv(name);
        return value ? std::filesystem::path(value) : std::filesystem::path{};
    };
    if (const auto data = get("XDG_DATA_HOME"); data.is_absolute())
        return data / "tsrdesk" / "appointments";
    if (const auto home = get("HOME"); home.is_absolute())
        return home / ".local" / "share" / "tsrdesk" / "appointments";
    throw BookError(
        "there is no place for the appointment book: neither XDG_DATA_HOME nor HOME is set to "
        "an absolute path; set one, or name the book with --book FILE");
}

bool is_default_book(const std::filesystem::path& path, const Environment& env) {
    std::error_code error;
    const std::filesystem::path given = std::filesystem::absolute(path, error);
    if (error) return false;
    try {
        return given.lexically_normal() == default_book_path(env).lexically_normal();
    } catch (const BookError&) {
        return false;
    }
}

}  // namespace tsrdesk::book
