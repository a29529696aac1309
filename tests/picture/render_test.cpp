// The VGA picture of a text screen, checked pixel by pixel against the font's own bitmaps: a
// frame corner whose 9th column joins the next cell, a shade whose 9th column stays blank, a
// bright background, the cursor, the 40-column size and scaling.
#include <gtest/gtest.h>

#include <optional>

#include "picture/picture_error.h"
#include "picture/screen_png.h"
#include "picture/text_renderer.h"
#include "platform/machine.h"
#include "platform/vga_palette.h"
#include "png_decode.h"

namespace tsrdesk::picture {
namespace {

using namespace testing;
using platform::kVgaTextPalette;
using platform::Machine;
using platform::Registers;

constexpr int kCellHeight = 16;

void put(Machine& m, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    const platform::FarPtr at{0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2)};
    m.memory().write8(at, character);
    m.memory().write8(at.plus(1), attribute);
}

void bios(Machine& m, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Registers r = m.caller_registers();
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    m.interrupt(0x10, r);
}

// What the VGA shows at pixel (x, y) of a cell, from the font's bitmap alone.
Rgb font_pixel(const PsfFont& font, std::uint8_t character, std::uint8_t attribute, int x, int y) {
    const std::uint8_t bits = font.row_bits(font.glyph_for_cp437(character), y);
    const bool line_drawing = character >= 0xC0 && character <= 0xDF;
    const bool lit = x < 8 ? ((bits >> (7 - x)) & 1) != 0 : line_drawing && (bits & 1) != 0;
    return kVgaTextPalette[lit ? attribute & 0x0F : attribute >> 4];
}

class ScreenPicture : public WithPcFont {
  protected:
    void SetUp() override {
        WithPcFont::SetUp();
        if (IsSkipped()) return;
        font_ = load_font();
    }
    // Every pixel of cell (row, column) of a decoded picture against the font.
    void expect_cell(const DecodedPng& png, int row, int column, std::uint8_t character,
                     std::uint8_t attribute, std::optional<std::pair<int, int>> cursor_lines = {}) {
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x) {
                const bool cursor =
                    cursor_lines && y >= cursor_lines->first && y <= cursor_lines->second;
                const Rgb want = cursor ? kVgaTextPalette[attribute & 0x0F]
                                        : font_pixel(*font_, character, attribute, x, y);
                ASSERT_EQ(png.at(column * kCellWidth + x, row * kCellHeight + y), want)
                    << "cell " << row << "," << column << " pixel " << x << "," << y;
            }
    }
    std::optional<PsfFont> font_;
};

TEST_F(ScreenPicture, CellsColoursAndCursorMatchTheFont) {
    Machine m;
    put(m, 1, 1, 0xC9, 0x1F);  // a double frame's top-left corner, white on blue
    put(m, 1, 2, 0xCD, 0x1F);
    put(m, 2, 1, 0xB1, 0x07);  // a shade: lit in its 8th column, but not a line character
    put(m, 3, 5, 'A', 0xCE);   // yellow on bright red: bit 7 brightens, nothing blinks
    put(m, 3, 6, ' ', 0xC0);
    put(m, 5, 10, 'x', 0x2E);
    bios(m, 0x0200, 0, 0x050A);  // the cursor to row 5, column 10, default shape 0607h
    const std::string path = ::testing::TempDir() + "cells.png";
    write_screen_png(m.screen(), path);
    const DecodedPng png = decode_png(path);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 720);
    EXPECT_EQ(png.height, 400);
    expect_cell(png, 1, 1, 0xC9, 0x1F);
    expect_cell(png, 2, 1, 0xB1, 0x07);
    expect_cell(png, 3, 5, 'A', 0xCE);
    expect_cell(png, 3, 6, ' ', 0xC0);
    // The CGA underline 0607h, stretched to the bottom two lines of a 16-line cell.
    expect_cell(png, 5, 10, 'x', 0x2E, std::pair{14, 15});
    // The checks above only mean something if the font does light these columns.
    bool corner_joins = false, shade_reaches_8th = false;
    for (int y = 0; y < kCellHeight; ++y) {
        corner_joins |= (font_->row_bits(font_->glyph_for_cp437(0xC9), y) & 1) != 0;
        shade_reaches_8th |= (font_->row_bits(font_->glyph_for_cp437(0xB1), y) & 1) != 0;
    }
    EXPECT_TRUE(corner_joins && shade_reaches_8th);
}

TEST_F(ScreenPicture, TheCursorCoversTheLinesOfItsShape) {
    struct Case {
        std::uint16_t shape;
        std::optional<std::pair<int, int>> lines;
    };
    const Case cases[] = {
        {0x0607, std::pair{14, 15}},  // CGA underline
        {0x0007, std::pair{1, 15}},   // CGA block
        {0x0B0C, std::pair{11, 12}},  // sysserv's normal cursor, already in 16-line terms
        {0x010C, std::pair{1, 12}},   // sysserv's alternative cursor
        {0x0E1F, std::pair{14, 15}},  // an end below the cell stops at its last line
        {0x2607, std::nullopt},       // hidden by bit 5
        {0x0C0B, std::nullopt},       // start below the end: a VGA shows nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << std::hex << c.shape);
        Machine m;
        put(m, 0, 0, 'M', 0x07);
        bios(m, 0x0100, c.shape);
        const IndexedImage image = render_text_screen(m.screen(), *font_);
        for (int y = 0; y < kCellHeight; ++y) {
            const bool cursor = c.lines && y >= c.lines->first && y <= c.lines->second;
            for (int x = 0; x < kCellWidth; ++x)
                ASSERT_EQ(image.palette[image.at(x, y)],
                          cursor ? kVgaTextPalette[7] : font_pixel(*font_, 'M', 0x07, x, y))
                    << "pixel " << x << "," << y;
        }
    }
}

TEST_F(ScreenPicture, SizesFollowTheModeAndTheScale) {
    Machine m;
    put(m, 0, 0, 0xDB, 0x4F);
    const IndexedImage one = render_text_screen(m.screen(), *font_, 1);
    const IndexedImage three = render_text_screen(m.screen(), *font_, 3);
    ASSERT_EQ(three.width, 3 * 720);
    ASSERT_EQ(three.height, 3 * 400);
    for (int y = 0; y < three.height; ++y)
        for (int x = 0; x < three.width; ++x)
            ASSERT_EQ(three.at(x, y), one.at(x / 3, y / 3)) << "pixel " << x << "," << y;
    bios(m, 0x0001);  // 40 x 25
    const IndexedImage narrow = render_text_screen(m.screen(), *font_, 2);
    EXPECT_EQ(narrow.width, 2 * 360);
    EXPECT_EQ(narrow.height, 2 * 400);
}

TEST_F(ScreenPicture, BadScalesAndGraphicsModesAreErrors) {
    Machine m;
    for (const int scale : {0, 5, -1})
        EXPECT_THROW(render_text_screen(m.screen(), *font_, scale), PictureError) << scale;
    bios(m, 0x0013);
    try {
        render_text_screen(m.screen(), *font_);
        ADD_FAILURE() << "a graphics mode was drawn";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("graphics mode"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tsrdesk::picture
