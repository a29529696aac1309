// Whole files as the tests read and write them: the bytes as they are, no newline conversion.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tsrdesk::support {

// The bytes of a file; empty when there is none.
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes `text` to a file, replacing what it held.
inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tsrdesk::support
