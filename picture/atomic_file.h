// Writing a file so that it appears whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tsrdesk::picture {

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, so a reader sees the old file or the whole new one, never part of it. On failure the
// temporary file is removed and PictureError names `what` ("PNG file"), the path and the reason.
void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string_view what);

}  // namespace tsrdesk::picture
