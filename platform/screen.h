// A snapshot of what the display shows: the visible page's cells and the hardware cursor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/video_card.h"

namespace tsrdesk::platform {

struct Cell {
    std::uint8_t character = 0x20;
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
  public:
    // Reads the page the CRTC displays, in the current text mode. In a graphics mode the
    // snapshot is blank.
    static Screen capture(const Memory& memory, const VideoCard& video);
    // Whether a capture now would show what this snapshot shows (every cell, the cursor, the
    // mode): a copy and a comparison of the page.
    [[nodiscard]] bool matches(const Memory& memory, const VideoCard& video) const;
    // Captures afresh unless it matches; whether it changed.
    bool recapture(const Memory& memory, const VideoCard& video);

    [[nodiscard]] int rows() const { return rows_; }
    [[nodiscard]] int columns() const { return columns_; }
    [[nodiscard]] const Cell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    // All cells, row after row.
    [[nodiscard]] std::span<const Cell> cells() const { return cells_; }
    // One row as code page 437 bytes, trailing blanks kept.
    [[nodiscard]] std::string row_bytes(int row) const;
    // One row as UTF-8, trailing blanks removed.
    [[nodiscard]] std::string row_text(int row) const;
    // All rows as UTF-8, one line each.
    [[nodiscard]] std::string text() const;

    [[nodiscard]] int cursor_row() const { return cursor_row_; }
    [[nodiscard]] int cursor_column() const { return cursor_column_; }
    // The cursor shows when it is not hidden by its shape and lies on the screen.
    [[nodiscard]] bool cursor_visible() const { return cursor_visible_; }
    [[nodiscard]] std::uint8_t cursor_start_line() const { return cursor_start_; }
    [[nodiscard]] std::uint8_t cursor_end_line() const { return cursor_end_; }
    [[nodiscard]] bool text_mode() const { return text_mode_; }

  private:
    // The mode and the cursor, the cells left empty.
    static Screen described(const VideoCard& video);
    static void read_page(const Memory& memory, const VideoCard& video, std::span<Cell> cells);

    int rows_ = 25;
    int columns_ = 80;
    std::vector<Cell> cells_;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    bool cursor_visible_ = false;
    std::uint8_t cursor_start_ = 0;
    std::uint8_t cursor_end_ = 0;
    bool text_mode_ = true;
};

}  // namespace tsrdesk::platform
