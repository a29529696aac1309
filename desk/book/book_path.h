// Where the book lives when no --book FILE names it.
#pragma once

#include <filesystem>
#include <functional>

namespace tsrdesk::book {

// A way to read the environment; std::getenv by default, a table in tests.
using Environment = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/tsrdesk/appointments, or $HOME/.local/share/tsrdesk/appointments when
// XDG_DATA_HOME is unset, empty or not an absolute path. Throws BookError when neither
// gives a place.
std::filesystem::path default_book_path(const Environment& env = {});

// Whether `path` is the default book (there is one, and `path` names it).
bool is_default_book(const std::filesystem::path& path, const Environment& env = {});

}  // namespace tsrdesk::book
