// Replacing a file so that it holds either its old or its new content at every instant, even
// when the program dies or the machine loses power halfway.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "files/atomic_file.h"

namespace tsrdesk::book {

// The steps of a save, in order; a test can stop the saving process at each.
using SaveStep = files::WriteStep;
using SaveObserver = files::WriteObserver;

// The temporary file a save of `path` writes: ".NAME.new" in the same directory, so that the
// rename stays within one file system. Only one save may use it at a time (BookFile holds
// the book's lock while it saves).
std::filesystem::path temporary_path(const std::filesystem::path& path);

// Writes `content` to the temporary file, fsyncs it, renames it over `path` and fsyncs the
// directory. The new file keeps the old one's permission bits (0600 for a new file). On any
// failure the temporary file is removed, `path` is left as it was, and BookError says which
// step failed and why. `observer` is told of each step done; an exception it throws is a
// failure of that step.
void save_atomically(const std::filesystem::path& path, std::string_view content,
                     const SaveObserver& observer = {});

}  // namespace tsrdesk::book
