// Capturing the displayed text page.
#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace tsrdesk::platform {

namespace {

static_assert(sizeof(Cell) == 2, "a cell is its two bytes of video memory");

// The largest text page of the modes: 80 x 25 cells.
constexpr std::size_t kMostCells = 80 * 25;

}  // namespace

Screen Screen::capture(const Memory& memory, const VideoCard& video) {
    Screen s = described(video);
    s.cells_.assign(static_cast<std::size_t>(s.rows_ * s.columns_), Cell{});
    if (s.text_mode_) read_page(memory, video, s.cells_);
    return s;
}

bool Screen::matches(const Memory& memory, const VideoCard& video) const {
    const Screen now = described(video);
    if (now.rows_ != rows_ || now.columns_ != columns_ || now.text_mode_ != text_mode_ ||
        now.cursor_row_ != cursor_row_ || now.cursor_column_ != cursor_column_ ||
        now.cursor_visible_ != cursor_visible_ || now.cursor_start_ != cursor_start_ ||
        now.cursor_end_ != cursor_end_)
        return false;
    if (cells_.size() != static_cast<std::size_t>(rows_ * columns_)) return false;
    if (!text_mode_) return true;
    std::array<Cell, kMostCells> page;
    if (cells_.size() > page.size()) return false;
    const std::span<Cell> cells(page.data(), cells_.size());
    read_page(memory, video, cells);
    return std::memcmp(cells.data(), cells_.data(), cells.size_bytes()) == 0;
}

bool Screen::recapture(const Memory& memory, const VideoCard& video) {
    if (matches(memory, video)) return false;
    *this = capture(memory, video);
    return true;
}

Screen Screen::described(const VideoCard& video) {
    const VideoModeInfo& mode = video.mode();
    Screen s;
    s.rows_ = mode.rows;
    s.columns_ = mode.columns;
    s.text_mode_ = mode.text;
    s.cursor_start_ = video.crtc(VideoCard::kCursorStart);
    s.cursor_end_ = video.crtc(VideoCard::kCursorEnd);
    if (!mode.text) return s;
    const int cursor = video.cursor_address() - video.start_address();
    s.cursor_row_ = cursor / s.columns_;
    s.cursor_column_ = cursor % s.columns_;
    s.cursor_visible_ = !video.cursor_hidden() && cursor >= 0 && cursor < s.rows_ * s.columns_;
    return s;
}

void Screen::read_page(const Memory& memory, const VideoCard& video, std::span<Cell> cells) {
    const FarPtr at{video.mode().segment, static_cast<std::uint16_t>(video.start_address() * 2)};
    memory.read_into(at, {reinterpret_cast<std::uint8_t*>(cells.data()), cells.size_bytes()});
}

std::string Screen::row_bytes(int row) const {
    std::string bytes;
    for (int c = 0; c < columns_; ++c)
        bytes.push_back(static_cast<char>(cell(row, c).character));
    return bytes;
}

std::string Screen::row_text(int row) const {
    std::string bytes = row_bytes(row);
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.pop_back();
    std::string text;
    for (const char b : bytes)
        append_utf8(text, cp437_to_unicode(static_cast<std::uint8_t>(b)));
    return text;
}

std::string Screen::text() const {
    std::string all;
    for (int r = 0; r < rows_; ++r) {
        all += row_text(r);
        all += '\n';
    }
    return all;
}

}  // namespace tsrdesk::platform
