// Capturing the displayed text page.
#include "platform/screen.h"

#include "platform/cp437.h"

namespace tsrdesk::platform {

Screen Screen::capture(const Memory& memory, const VideoCard& video) {
    Screen s;
    const VideoModeInfo& mode = video.mode();
    s.rows_ = mode.rows;
    s.columns_ = mode.columns;
    s.text_mode_ = mode.text;
    s.cells_.assign(static_cast<std::size_t>(s.rows_ * s.columns_), Cell{});
    s.cursor_start_ = video.crtc(VideoCard::kCursorStart);
    s.cursor_end_ = video.crtc(VideoCard::kCursorEnd);
    if (!mode.text) return s;
    const std::uint16_t start = video.start_address();
    for (int i = 0; i < s.rows_ * s.columns_; ++i) {
        const FarPtr at{mode.segment, static_cast<std::uint16_t>((start + i) * 2)};
        s.cells_[static_cast<std::size_t>(i)] = Cell{memory.read8(at), memory.read8(at.plus(1))};
    }
    const int cursor = video.cursor_address() - start;
    s.cursor_row_ = cursor / s.columns_;
    s.cursor_column_ = cursor % s.columns_;
    s.cursor_visible_ = !video.cursor_hidden() && cursor >= 0 && cursor < s.rows_ * s.columns_;
    return s;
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
