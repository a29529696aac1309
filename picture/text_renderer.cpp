// Text-mode rendering, one cell at a time, then scaled up by whole pixels.
#include "picture/text_renderer.h"

#include <optional>
#include <string>

#include "picture/picture_error.h"
#include "platform/vga_palette.h"

namespace tsrdesk::picture {

namespace {

constexpr std::uint8_t kLineDrawingFirst = 0xC0, kLineDrawingLast = 0xDF;
constexpr std::uint8_t kScanLineMask = 0x1F;

struct ScanLines {
    int first = 0;
    int last = 0;
};

// The cell lines the cursor covers. The BIOS programs shapes for 8-line CGA cells (0607h by
// default); a VGA BIOS stretches such a shape to its taller cells, so an underline stays at
// the bottom of the cell and a block fills it. Shapes already beyond line 7 are taken as they
// are. A start below the end shows no cursor on a VGA.
std::optional<ScanLines> cursor_lines(std::uint8_t start_register, std::uint8_t end_register,
                                      int cell_height) {
    int start = start_register & kScanLineMask, end = end_register & kScanLineMask;
    constexpr int kCgaLines = 8;
    if (cell_height > kCgaLines && end < kCgaLines) {
        const auto stretched_end = [&](int line) {
            return (line + 1) * cell_height / kCgaLines - 1;
        };
        start = end == start + 1 ? stretched_end(end) - 1 : stretched_end(start);
        end = stretched_end(end);
    }
    if (start > end || start >= cell_height) return std::nullopt;
    return ScanLines{start, std::min(end, cell_height - 1)};
}

void draw_cell(IndexedImage& image, const PsfFont& font, const platform::Cell& cell, int left,
               int top) {
    const std::uint8_t foreground = cell.attribute & 0x0F;
    const std::uint8_t background = (cell.attribute >> 4) & 0x0F;  // bit 7 brightens, never blinks
    const int glyph = font.glyph_for_cp437(cell.character);
    const bool joins = cell.character >= kLineDrawingFirst && cell.character <= kLineDrawingLast;
    for (int line = 0; line < font.height(); ++line) {
        const unsigned bits = font.row_bits(glyph, line);
        const unsigned ninth = joins ? bits & 1u : 0u;
        const unsigned row = (bits << 1) | ninth;  // 9 pixels, leftmost in bit 8
        std::uint8_t* out = &image.pixels[static_cast<std::size_t>(top + line) *
                                              static_cast<std::size_t>(image.width) +
                                          static_cast<std::size_t>(left)];
        for (int x = 0; x < kCellWidth; ++x)
            out[x] = (row >> (kCellWidth - 1 - x)) & 1u ? foreground : background;
    }
}

void draw_cursor(IndexedImage& image, const platform::Screen& screen, int cell_height) {
    if (!screen.cursor_visible()) return;
    const auto lines =
        cursor_lines(screen.cursor_start_line(), screen.cursor_end_line(), cell_height);
    if (!lines) return;
    // The cursor takes the colour of the character under it.
    const std::uint8_t colour =
        screen.cell(screen.cursor_row(), screen.cursor_column()).attribute & 0x0F;
    const int left = screen.cursor_column() * kCellWidth, top = screen.cursor_row() * cell_height;
    for (int line = lines->first; line <= lines->last; ++line)
        for (int x = 0; x < kCellWidth; ++x)
            image.pixels[static_cast<std::size_t>(top + line) *
                             static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(left + x)] = colour;
}

IndexedImage scaled(const IndexedImage& image, int scale) {
    if (scale == 1) return image;
    IndexedImage big;
    big.width = image.width * scale;
    big.height = image.height * scale;
    big.palette = image.palette;
    big.pixels.reserve(static_cast<std::size_t>(big.width) * static_cast<std::size_t>(big.height));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(big.width));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            for (int i = 0; i < scale; ++i)
                row[static_cast<std::size_t>(x * scale + i)] = image.at(x, y);
        for (int i = 0; i < scale; ++i)
            big.pixels.insert(big.pixels.end(), row.begin(), row.end());
    }
    return big;
}

}  // namespace

IndexedImage render_text_screen(const platform::Screen& screen, const PsfFont& font, int scale) {
    if (scale < kMinScale || scale > kMaxScale)
        throw PictureError("a picture's scale is " + std::to_string(kMinScale) + " to " +
                           std::to_string(kMaxScale) + ", not " + std::to_string(scale));
    if (!screen.text_mode())
        throw PictureError(
            "the screen is in a graphics mode; pictures are taken of text modes only");
    IndexedImage image;
    image.width = screen.columns() * kCellWidth;
    image.height = screen.rows() * font.height();
    image.palette.assign(platform::kVgaTextPalette.begin(), platform::kVgaTextPalette.end());
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    for (int row = 0; row < screen.rows(); ++row)
        for (int column = 0; column < screen.columns(); ++column)
            draw_cell(image, font, screen.cell(row, column), column * kCellWidth,
                      row * font.height());
    draw_cursor(image, screen, font.height());
    return scaled(image, scale);
}

}  // namespace tsrdesk::picture
