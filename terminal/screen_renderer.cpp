// Cell-by-cell differences between frames, turned into cursor moves, SGR and UTF-8.
#include "terminal/screen_renderer.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"
#include "terminal/vga_colors.h"

namespace tsrdesk::terminal {

namespace {

// A glyph no cell shows: the shadow of cells the terminal has not been told about.
constexpr char32_t kUnknownGlyph = 0xFFFFFFFF;
// Unchanged cells between two changed ones on a row that are cheaper to write again than
// to move over.
constexpr int kLongestRewrite = 3;

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

// The lines of `text` broken at spaces to fit `width` columns.
std::vector<std::string> wrap(std::string_view text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t space = text.find(' ', i);
        const std::string_view word =
            text.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
        i = space == std::string_view::npos ? text.size() : space + 1;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        while (static_cast<int>(line.size()) > width && width > 0) {
            lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
            line.erase(0, static_cast<std::size_t>(width));
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void ScreenRenderer::resize(TerminalSize size) {
    size_ = size;
    whole_ = true;
}

void ScreenRenderer::invalidate() {
    whole_ = true;
}

void ScreenRenderer::set_footer(std::string text) {
    if (text == footer_) return;
    footer_ = std::move(text);
    footer_drawn_ = false;
}

ScreenRenderer::Shown ScreenRenderer::shown(const platform::Cell& cell,
                                            const DisplayTraits& traits) const {
    const std::uint8_t a = cell.attribute;
    Style style;
    if (traits.monochrome) {
        // The monochrome adapter knows normal, bright, underlined, reverse and invisible.
        const int kind = a & 0x77;
        const bool bright = (a & 0x08) != 0;
        if (kind == 0x00) {
            style.fg = style.bg = 0;
        } else if (kind == 0x70) {
            style.fg = bright ? 8 : 0;
            style.bg = (a & 0x80) ? 15 : 7;
        } else {
            style.fg = bright ? 15 : 7;
            style.bg = 0;
            style.underline = (a & 0x07) == 0x01;
        }
    } else {
        // Bit 7 is a bright background, never blinking text.
        style.fg = a & 0x0F;
        style.bg = (a >> 4) & 0x0F;
    }
    const bool invisible = style.fg == style.bg && !style.underline;
    char32_t glyph = invisible ? U' ' : platform::cp437_to_unicode(cell.character);
    switch (mode_) {
        case ColorMode::None:
            style.reverse = !invisible && luminance(style.bg) > luminance(style.fg);
            style.bold = !invisible && (style.fg & 8) != 0 && !style.reverse;
            style.fg = style.bg = 0;
            break;
        case ColorMode::Ansi8:
            style.bold = (style.fg & 8) != 0;
            style.bg &= 7;
            break;
        default:
            break;
    }
    return Shown{glyph, style};
}

void ScreenRenderer::full_reset(std::string& out) {
    out += "\x1b[0m\x1b[2J";
    pen_.reset();
    cursor_row_.reset();
    cursor_column_.reset();
    cursor_visible_.reset();
    cursor_shape_.reset();
}

void ScreenRenderer::render(const platform::Screen& screen, const DisplayTraits& traits,
                            std::string& out) {
    if (screen.rows() != screen_rows_ || screen.columns() != screen_columns_) {
        screen_rows_ = screen.rows();
        screen_columns_ = screen.columns();
        whole_ = true;
    }
    const bool known = size_.columns > 0 && size_.rows > 0;
    if (known && (size_.columns < screen_columns_ || size_.rows < screen_rows_)) {
        if (whole_ || !notice_shown_) draw_notice(screen, out);
        return;
    }
    const auto cells = static_cast<std::size_t>(screen_rows_ * screen_columns_);
    if (traits.monochrome != last_traits_.monochrome) whole_ = true;
    last_traits_ = traits;
    const bool fresh = whole_ || notice_shown_;
    if (fresh) {
        full_reset(out);
        shadow_.assign(cells, Shown{kUnknownGlyph, {}});
        top_ = known ? (size_.rows - screen_rows_) / 2 : 0;
        left_ = known ? (size_.columns - screen_columns_) / 2 : 0;
        whole_ = false;
        notice_shown_ = false;
        footer_drawn_ = footer_.empty();
        last_cells_.assign(cells, platform::Cell{});
    }
    const std::span<const platform::Cell> now_cells = screen.cells();
    for (int r = 0; r < screen_rows_; ++r) {
        // Most rows of most frames are as they were: one comparison of the row.
        const auto row_start = static_cast<std::size_t>(r * screen_columns_);
        const auto row_cells = static_cast<std::size_t>(screen_columns_);
        if (!fresh &&
            std::equal(now_cells.begin() + static_cast<std::ptrdiff_t>(row_start),
                       now_cells.begin() + static_cast<std::ptrdiff_t>(row_start + row_cells),
                       last_cells_.begin() + static_cast<std::ptrdiff_t>(row_start)))
            continue;
        int last_drawn = -1;  // column of the last cell drawn on this row
        for (int c = 0; c < screen_columns_; ++c) {
            const auto at = static_cast<std::size_t>(r * screen_columns_ + c);
            const platform::Cell& cell = screen.cell(r, c);
            if (!fresh && cell == last_cells_[at]) continue;
            last_cells_[at] = cell;
            const Shown now = shown(cell, traits);
            if (now == shadow_[at]) continue;
            // Rewrite a short run of unchanged cells of the pen's style instead of moving.
            const int gap = c - last_drawn - 1;
            if (last_drawn >= 0 && gap > 0 && gap <= kLongestRewrite && pen_ &&
                cursor_row_ == top_ + r && cursor_column_ == left_ + last_drawn + 1) {
                bool same_pen = true;
                for (int g = last_drawn + 1; g < c; ++g)
                    same_pen =
                        same_pen && shadow_[at - static_cast<std::size_t>(c - g)].style == *pen_;
                if (same_pen)
                    for (int g = last_drawn + 1; g < c; ++g)
                        put(shadow_[at - static_cast<std::size_t>(c - g)].glyph, out);
            }
            move_to(top_ + r, left_ + c, out);
            set_style(now.style, out);
            put(now.glyph, out);
            shadow_[at] = now;
            last_drawn = c;
        }
    }
    draw_footer(out);
    place_cursor(screen, traits, out);
}

void ScreenRenderer::draw_footer(std::string& out) {
    if (footer_drawn_) return;
    footer_drawn_ = true;
    if (size_.rows <= top_ + screen_rows_) return;
    move_to(top_ + screen_rows_, 0, out);
    out += "\x1b[0m";
    pen_.reset();
    // Code points, not bytes, count against the width.
    int columns = 0;
    std::size_t i = 0;
    while (i < footer_.size() && columns < size_.columns) {
        const auto decoded = platform::decode_utf8(std::string_view(footer_).substr(i));
        if (!decoded) break;
        if (decoded->code_point >= 0x20) {
            out += footer_.substr(i, decoded->length);
            ++columns;
        }
        i += decoded->length;
    }
    out += "\x1b[K";  // the rest of the row blank
    cursor_column_.reset();
}

void ScreenRenderer::draw_notice(const platform::Screen& screen, std::string& out) {
    full_reset(out);
    out += "\x1b[?25l";
    cursor_visible_ = false;
    const std::string need = "tsrdesk needs a terminal of at least " +
                             std::to_string(screen.columns()) + "x" +
                             std::to_string(screen.rows()) + " characters;";
    const std::string have = "this one is " + std::to_string(size_.columns) + "x" +
                             std::to_string(size_.rows) + ". Make the window larger.";
    std::vector<std::string> lines = wrap(need, size_.columns);
    for (auto& line : wrap(have, size_.columns))
        lines.push_back(std::move(line));
    const int first = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
    for (int i = 0; i < static_cast<int>(lines.size()) && first + i < size_.rows; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        move_to(first + i, std::max(0, (size_.columns - static_cast<int>(line.size())) / 2), out);
        out += line;
        cursor_column_.reset();
    }
    notice_shown_ = true;
    whole_ = false;
}

void ScreenRenderer::move_to(int row, int column, std::string& out) {
    if (cursor_row_ == row && cursor_column_ == column) return;
    if (cursor_row_ == row && cursor_column_ && *cursor_column_ < column) {
        const int n = column - *cursor_column_;
        out += "\x1b[";
        if (n > 1) append_number(out, n);
        out += 'C';
    } else {
        out += "\x1b[";
        if (row > 0 || column > 0) append_number(out, row + 1);
        if (column > 0) {
            out += ';';
            append_number(out, column + 1);
        }
        out += 'H';
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

// The SGR parameter that selects PC colour `color` for the foreground or the background.
std::string ScreenRenderer::color_parameter(int color, bool background) const {
    // 30/40 and 90/100 are the ANSI colours; 38/48 take a palette index or RGB.
    const int base = background ? 40 : 30;
    switch (mode_) {
        case ColorMode::TrueColor: {
            const Rgb c = vga_rgb(color);
            return std::to_string(base + 8) + ";2;" + std::to_string(c.red) + ";" +
                   std::to_string(c.green) + ";" + std::to_string(c.blue);
        }
        case ColorMode::Palette256:
            return std::to_string(base + 8) + ";5;" + std::to_string(nearest_palette_index(color));
        case ColorMode::Ansi16:
            return std::to_string(((color & 8) ? base + 60 : base) + ansi_index(color));
        default:
            return std::to_string(base + ansi_index(color));
    }
}

void ScreenRenderer::set_style(const Style& style, std::string& out) {
    if (pen_ == style) return;
    std::string params;
    const auto add = [&params](std::string_view p) {
        if (!params.empty()) params += ';';
        params += p;
    };
    const bool reset = !pen_;
    if (reset) add("0");
    const Style before = reset ? Style{255, 255, false, false, false} : *pen_;
    if (mode_ == ColorMode::None) {
        if (style.reverse != before.reverse && (style.reverse || !reset))
            add(style.reverse ? "7" : "27");
    } else {
        if (style.fg != before.fg) add(color_parameter(style.fg, false));
        if (style.bg != before.bg) add(color_parameter(style.bg, true));
    }
    if (style.bold != before.bold && (style.bold || !reset)) add(style.bold ? "1" : "22");
    if (style.underline != before.underline && (style.underline || !reset))
        add(style.underline ? "4" : "24");
    out += "\x1b[";
    out += params;
    out += 'm';
    pen_ = style;
}

void ScreenRenderer::put(char32_t glyph, std::string& out) {
    platform::append_utf8(out, glyph);
    if (cursor_column_) {
        ++*cursor_column_;
        // At the right edge the terminal's cursor may wait to wrap: its place is unknown.
        if (size_.columns > 0 && *cursor_column_ >= size_.columns) cursor_column_.reset();
    }
}

void ScreenRenderer::place_cursor(const platform::Screen& screen, const DisplayTraits& traits,
                                  std::string& out) {
    const CursorShape shape =
        screen.cursor_visible()
            ? cursor_shape(screen.cursor_start_line(), screen.cursor_end_line(), traits.cell_height)
            : CursorShape::Hidden;
    if (shape == CursorShape::Hidden) {
        if (cursor_visible_ != false) out += "\x1b[?25l";
        cursor_visible_ = false;
        return;
    }
    move_to(top_ + screen.cursor_row(), left_ + screen.cursor_column(), out);
    if (cursor_shape_ != shape) {
        // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor blinks.
        out += shape == CursorShape::Block ? "\x1b[1 q" : "\x1b[3 q";
        cursor_shape_ = shape;
    }
    if (cursor_visible_ != true) out += "\x1b[?25h";
    cursor_visible_ = true;
}

}  // namespace tsrdesk::terminal
