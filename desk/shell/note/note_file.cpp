// Reading and saving the note's file.
#include "desk/shell/note/note_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "files/atomic_file.h"
#include "platform/cp437.h"

namespace tsrdesk::shell {

namespace {

// A note file is one line; anything much larger than the note can hold is not one.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

}  // namespace

NoteLoad load_note(const std::filesystem::path& path, std::size_t max_chars) {
    const std::string name = path.string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (ec) return {std::nullopt, name + ": cannot be looked at: " + ec.message()};
        return {std::string(), {}};
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {std::nullopt, name + ": cannot be read: " + ec.message()};
    if (size > kLargestFile)
        return {std::nullopt,
                name + ": is " + std::to_string(size) + " bytes long, not a note of one line"};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in && !in.eof()) return {std::nullopt, name + ": cannot be read"};
    std::string text = content.str();
    if (text.ends_with('\n')) text.pop_back();
    if (text.ends_with('\r')) text.pop_back();
    if (text.find('\n') != std::string::npos)
        return {std::nullopt, name + ":2: holds a second line; the note is one line"};
    auto pc = platform::utf8_to_cp437(text);
    if (!pc)
        return {std::nullopt, name + ":1: holds a character the PC cannot show, or is not UTF-8"};
    if (pc->size() > max_chars)
        return {std::nullopt, name + ":1: has " + std::to_string(pc->size()) +
                                  " characters; the note holds " + std::to_string(max_chars)};
    return {std::move(*pc), {}};
}

std::optional<std::string> save_note(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return path.string() + ": cannot make its directory: " + ec.message();
    try {
        // A fresh temporary name: two desks may keep one note, and no lock guards it.
        files::write_file_atomically(path, platform::cp437_to_utf8(text) + "\n", {{}, 0600, {}});
    } catch (const files::AtomicWriteError& e) {
        return "cannot save the note " + path.string() + ": " + e.what();
    }
    return std::nullopt;
}

}  // namespace tsrdesk::shell
