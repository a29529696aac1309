// Hands an iCalendar text to libical's line reader piece by piece, counting the file's lines.
#pragma once

#include <cstddef>
#include <string_view>

namespace tsrdesk::calendar {

// libical's icalparser_get_line reads through a callback that works like fgets: each call
// fills `out` with the next piece of a physical line, up to its line end or `size` - 1 bytes.
// This source does that over text in memory, as libical's own string reader does (a leading
// UTF-8 byte order mark is skipped; a CR ends a line only where no LF follows anywhere), and
// keeps the line number of each piece so that errors can name their line.
class ChunkSource {
  public:
    explicit ChunkSource(std::string_view text);

    // The callback for icalparser_get_line; `source` is a ChunkSource.
    static char* next(char* out, std::size_t size, void* source);

    // The line on which the piece handed out last begins (1-based).
    [[nodiscard]] int line_of_last_piece() const { return last_piece_line_; }
    // Whether everything has been handed out.
    [[nodiscard]] bool exhausted() const { return position_ >= text_.size(); }

  private:
    char* fill(char* out, std::size_t size);
    // The position of the next line end at or after position_, and whether it is a lone CR.
    std::size_t next_line_end(bool& lone_cr);

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
    int last_piece_line_ = 1;
    // Where the next LF and CR were found; searched again only once position_ passes them,
    // so that long lines and CR-only files are read in linear time.
    std::size_t next_lf_ = 0;
    std::size_t next_cr_ = 0;
};

}  // namespace tsrdesk::calendar
