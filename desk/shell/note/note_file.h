// The note's file: one line of UTF-8 text, the note as the desk shows it in code page 437.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::shell {

// The most characters the note holds: 4 KiB, which the editor scrolls through on one line.
inline constexpr std::uint16_t kNoteMaxChars = 4096;

struct NoteLoad {
    std::optional<std::string> text;  // code page 437; empty for a file that is not there yet
    std::string error;                // names the file and what is wrong with it
};

// Reads the note. A missing file is an empty note; a file that is not one line of text the PC
// can show, or is longer than `max_chars`, is refused (and left as it is).
NoteLoad load_note(const std::filesystem::path& path, std::size_t max_chars);

// Saves the note atomically, creating its directory; the reason when it could not.
std::optional<std::string> save_note(const std::filesystem::path& path, std::string_view text);

}  // namespace tsrdesk::shell
