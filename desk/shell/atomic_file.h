// Replacing a file so that it holds its old or its new content at every instant.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::shell {

// Writes a temporary file beside `path`, syncs it, renames it over `path` and syncs the
// directory, creating the directory first. The reason, naming the file, when a step failed;
// `path` is then as it was.
std::optional<std::string> write_atomically(const std::filesystem::path& path,
                                            std::string_view content);

}  // namespace tsrdesk::shell
