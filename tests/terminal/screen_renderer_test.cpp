// The renderer's output as a terminal (libvterm) shows it: glyphs, colours in every colour
// mode, the cursor, and how little a changed frame sends.
#include "terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "terminal/vga_colors.h"
#include "virtual_terminal.h"

namespace tsrdesk::terminal {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;
using testing::VirtualTerminal;

// A machine whose text screen the test writes directly.
class RendererTest : public ::testing::Test {
  protected:
    void put(int row, int column, std::string_view cp437, std::uint8_t attribute) {
        const std::uint16_t segment = pc_.video().mode().segment;
        const int columns = pc_.video().mode().columns;
        for (std::size_t i = 0; i < cp437.size(); ++i) {
            const auto at =
                static_cast<std::uint16_t>((row * columns + column + static_cast<int>(i)) * 2);
            pc_.memory().write8(FarPtr{segment, at}, static_cast<std::uint8_t>(cp437[i]));
            pc_.memory().write8(FarPtr{segment, static_cast<std::uint16_t>(at + 1)}, attribute);
        }
    }
    void bios(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        Registers r = pc_.caller_registers();
        r.ax = ax;
        r.cx = cx;
        r.dx = dx;
        pc_.interrupt(0x10, r);
    }
    void cursor_at(int row, int column) {
        bios(0x0200, 0, static_cast<std::uint16_t>((row << 8) | column));
    }
    void cursor_lines(int start, int end) {
        bios(0x0100, static_cast<std::uint16_t>((start << 8) | end));
    }
    std::string frame(ScreenRenderer& renderer, DisplayTraits traits = {}) {
        std::string out;
        renderer.render(pc_.screen(), traits, out);
        return out;
    }

    Machine pc_;
};

TEST_F(RendererTest, DrawsCodePage437AndExactColoursInTrueColour) {
    put(0, 0, "\xC9\xCD\xBB", 0x1F);
    put(1, 0, std::string_view("\x01\x00\xB0\xDB", 4), 0x07);
    put(2, 0, "X", 0xCF);  // bit 7: a bright background, not blinking
    ScreenRenderer renderer(ColorMode::TrueColor);
    renderer.resize({80, 25});
    VirtualTerminal term(25, 80);
    term.feed(frame(renderer));

    EXPECT_EQ(term.text(0, 0, 3), "╔═╗");
    EXPECT_EQ(term.text(1, 0, 4), "☺ ░█");
    const VTermScreenCell frame_cell = term.cell(0, 1);
    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&frame_cell.fg));
    EXPECT_EQ(VirtualTerminal::rgb(frame_cell.fg), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(VirtualTerminal::rgb(frame_cell.bg), (Rgb{0x00, 0x00, 0xAA}));
    const VTermScreenCell bright = term.cell(2, 0);
    EXPECT_EQ(VirtualTerminal::rgb(bright.bg), (Rgb{0xFF, 0x55, 0x55}));
    EXPECT_FALSE(bright.attrs.blink);
    // Untouched cells are the PC's grey on black, not the terminal's default colours.
    const VTermScreenCell blank = term.cell(24, 79);
    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&blank.bg));
    EXPECT_EQ(VirtualTerminal::rgb(blank.fg), (Rgb{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(VirtualTerminal::rgb(blank.bg), (Rgb{0, 0, 0}));
}

// How one attribute comes out in each colour mode.
struct ColourCase {
    ColorMode mode;
    std::uint8_t attribute;
    int fg, bg;  // palette index, or -1 for the terminal's default colour
    bool bold, reverse;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << to_string(c.mode) << ", attribute " << std::hex << int{c.attribute};
}

class ColourModes : public RendererTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourModes, MapAttributes) {
    const ColourCase& c = GetParam();
    put(3, 4, "A", c.attribute);
    ScreenRenderer renderer(c.mode);
    renderer.resize({80, 25});
    VirtualTerminal term(25, 80);
    term.feed(frame(renderer));
    const VTermScreenCell cell = term.cell(3, 4);
    const auto index_of = [](const VTermColor& color, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
            return -1;
        return VTERM_COLOR_IS_INDEXED(&color) ? int{color.indexed.idx} : -2;
    };
    EXPECT_EQ(index_of(cell.fg, true), c.fg);
    EXPECT_EQ(index_of(cell.bg, false), c.bg);
    EXPECT_EQ(bool(cell.attrs.bold), c.bold);
    EXPECT_EQ(bool(cell.attrs.reverse), c.reverse);
    EXPECT_EQ(term.text(3, 4), "A");
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, ColourModes,
    ::testing::Values(ColourCase{ColorMode::Palette256, 0x1F, 231, 19, false, false},
                      ColourCase{ColorMode::Palette256, 0x6E, 227, 130, false, false},
                      ColourCase{ColorMode::Palette256, 0x07, 248, 16, false, false},
                      ColourCase{ColorMode::Palette256, 0x78, 240, 248, false, false},
                      ColourCase{ColorMode::Ansi16, 0x1F, 15, 4, false, false},
                      ColourCase{ColorMode::Ansi16, 0xCE, 11, 9, false, false},
                      ColourCase{ColorMode::Ansi16, 0x24, 1, 2, false, false},
                      ColourCase{ColorMode::Ansi8, 0x1F, 7, 4, true, false},
                      ColourCase{ColorMode::Ansi8, 0xCE, 3, 1, true, false},
                      ColourCase{ColorMode::None, 0x07, -1, -1, false, false},
                      ColourCase{ColorMode::None, 0x1F, -1, -1, true, false},
                      ColourCase{ColorMode::None, 0x70, -1, -1, false, true}));

TEST(VgaColours, PaletteEntriesAvoidTheThemeColours) {
    for (int c = 0; c < 16; ++c) {
        EXPECT_GE(nearest_palette_index(c), 16) << "PC colour " << c;
    }
}

TEST_F(RendererTest, CursorPositionVisibilityAndShape) {
    ScreenRenderer renderer(ColorMode::Palette256);
    renderer.resize({80, 25});
    VirtualTerminal term(25, 80);
    cursor_at(5, 10);
    cursor_lines(6, 7);
    term.feed(frame(renderer));
    EXPECT_EQ(term.cursor().row, 5);
    EXPECT_EQ(term.cursor().col, 10);
    EXPECT_TRUE(term.cursor_visible);
    EXPECT_EQ(term.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_TRUE(term.cursor_blink);

    cursor_lines(0, 7);
    cursor_at(24, 79);
    term.feed(frame(renderer));
    EXPECT_EQ(term.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    EXPECT_EQ(term.cursor().row, 24);
    EXPECT_EQ(term.cursor().col, 79);

    cursor_lines(0x20, 0x07);
    term.feed(frame(renderer));
    EXPECT_FALSE(term.cursor_visible);
    cursor_lines(6, 7);
    term.feed(frame(renderer));
    EXPECT_TRUE(term.cursor_visible);
    EXPECT_EQ(term.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

TEST(CursorShape, FromScanLines) {
    EXPECT_EQ(cursor_shape(6, 7, 8), CursorShape::Underline);
    EXPECT_EQ(cursor_shape(5, 7, 8), CursorShape::Underline);
    EXPECT_EQ(cursor_shape(4, 7, 8), CursorShape::Block);
    EXPECT_EQ(cursor_shape(0, 7, 8), CursorShape::Block);
    EXPECT_EQ(cursor_shape(0x0B, 0x0C, 14), CursorShape::Underline);
    EXPECT_EQ(cursor_shape(0, 13, 14), CursorShape::Block);
    EXPECT_EQ(cursor_shape(0x20, 0x07, 8), CursorShape::Hidden);
    EXPECT_EQ(cursor_shape(7, 6, 8), CursorShape::Block);         // wraps round the cell
    EXPECT_EQ(cursor_shape(0x0F, 0x0F, 8), CursorShape::Hidden);  // below the cell
}

TEST_F(RendererTest, LaterFramesSendOnlyWhatChanged) {
    ScreenRenderer renderer(ColorMode::TrueColor);
    renderer.resize({80, 25});
    VirtualTerminal term(25, 80);
    put(0, 60, "Thu 24 Dec 26 09:00", 0x1F);
    cursor_at(10, 10);
    const std::string first = frame(renderer);
    term.feed(first);
    EXPECT_GT(first.size(), 2000u);

    EXPECT_EQ(frame(renderer), "") << "an unchanged frame sends nothing";

    put(0, 78, "1", 0x1F);  // the clock's minute
    const std::string minute = frame(renderer);
    term.feed(minute);
    EXPECT_EQ(term.text(0, 60, 19), "Thu 24 Dec 26 09:01");
    EXPECT_LE(minute.size(), 60u) << "a move, the pen, one byte, a move back";
    EXPECT_EQ(term.cursor().row, 10);
    EXPECT_EQ(term.cursor().col, 10);
    // Once its pen is set, the same change costs a cursor move, a byte and a move back.
    put(0, 78, "2", 0x1F);
    EXPECT_LE(frame(renderer).size(), 20u);

    // Two changes close together on a row are joined rather than moved between.
    put(5, 0, "ab", 0x07);
    put(5, 4, "cd", 0x07);
    term.feed(frame(renderer));
    EXPECT_EQ(term.text(5, 0, 6), "ab  cd");

    cursor_at(11, 3);
    const std::string moved = frame(renderer);
    EXPECT_EQ(moved, "\x1b[12;4H");
}

// What the terminal must show for a cell: its glyph, or a blank where the text is invisible.
std::string expected_glyph(std::uint8_t character, std::uint8_t attribute) {
    std::string out;
    const bool invisible = (attribute & 0x0F) == (attribute >> 4);
    platform::append_utf8(out, invisible ? U' ' : platform::cp437_to_unicode(character));
    return out;
}

TEST_F(RendererTest, EveryGlyphAndAttributeSurvivesFramesOfRandomChanges) {
    std::mt19937 rng(437);
    std::vector<std::uint16_t> cells(2000);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<std::uint16_t>((i % 256) | (((i * 7) % 256) << 8));
    for (const ColorMode mode : {ColorMode::TrueColor, ColorMode::Ansi8, ColorMode::None}) {
        SCOPED_TRACE(to_string(mode));
        ScreenRenderer renderer(mode);
        renderer.resize({80, 25});
        VirtualTerminal term(25, 80);
        for (int round = 0; round < 20; ++round) {
            // A few changes, some of them next to each other and some far apart.
            for (int change = 0; change < (round == 0 ? 0 : 1 + static_cast<int>(rng() % 40));
                 ++change) {
                const std::size_t at = rng() % cells.size();
                const std::size_t run = 1 + rng() % 6;
                for (std::size_t k = at; k < std::min(cells.size(), at + run); ++k)
                    cells[k] = static_cast<std::uint16_t>(rng());
            }
            for (std::size_t i = 0; i < cells.size(); ++i)
                pc_.memory().write16({0xB800, static_cast<std::uint16_t>(2 * i)}, cells[i]);
            term.feed(frame(renderer));
            for (int i = 0; i < 2000; ++i) {
                const auto c = static_cast<std::uint8_t>(cells[static_cast<std::size_t>(i)]);
                const auto a = static_cast<std::uint8_t>(cells[static_cast<std::size_t>(i)] >> 8);
                ASSERT_EQ(term.text(i / 80, i % 80), expected_glyph(c, a))
                    << "round " << round << ", row " << i / 80 << ", column " << i % 80;
            }
            if (mode != ColorMode::TrueColor) continue;
            for (int i = 0; i < 2000; i += 37) {
                const auto a = static_cast<std::uint8_t>(cells[static_cast<std::size_t>(i)] >> 8);
                if ((a & 0x0F) == (a >> 4)) continue;
                const VTermScreenCell cell = term.cell(i / 80, i % 80);
                ASSERT_EQ(VirtualTerminal::rgb(cell.fg), vga_rgb(a & 0x0F)) << "cell " << i;
                ASSERT_EQ(VirtualTerminal::rgb(cell.bg), vga_rgb(a >> 4)) << "cell " << i;
            }
        }
    }
}

TEST_F(RendererTest, CentresInALargerTerminalAndExplainsASmallerOne) {
    put(0, 0, "TOP", 0x07);
    put(24, 77, "END", 0x07);
    ScreenRenderer renderer(ColorMode::Ansi16);
    renderer.resize({100, 30});
    {
        VirtualTerminal term(30, 100);
        term.feed(frame(renderer));
        EXPECT_EQ(term.text(2, 10, 3), "TOP");
        EXPECT_EQ(term.text(26, 87, 3), "END");
    }

    renderer.resize({70, 20});
    VirtualTerminal small(20, 70);
    small.feed(frame(renderer));
    std::string all;
    for (int r = 0; r < 20; ++r)
        all += small.text(r, 0, 70) + "\n";
    EXPECT_NE(all.find("at least 80x25"), std::string::npos) << all;
    EXPECT_NE(all.find("this one is 70x20"), std::string::npos) << all;
    EXPECT_EQ(all.find("TOP"), std::string::npos);
    EXPECT_FALSE(small.cursor_visible);
    EXPECT_EQ(frame(renderer), "") << "the notice is drawn once";

    // Once the terminal is large enough, the screen comes back whole.
    renderer.resize({80, 25});
    VirtualTerminal grown(25, 80);
    grown.feed(frame(renderer));
    EXPECT_EQ(grown.text(0, 0, 3), "TOP");
    EXPECT_EQ(grown.text(24, 77, 3), "END");
}

TEST_F(RendererTest, MonochromeAttributes) {
    bios(0x0007);  // mode 7: the monochrome adapter
    put(0, 0, "U", 0x01);
    put(0, 1, "R", 0x70);
    put(0, 2, "B", 0x0F);
    put(0, 3, "I", 0x00);
    cursor_at(1, 0);
    ScreenRenderer renderer(ColorMode::TrueColor);
    renderer.resize({80, 25});
    VirtualTerminal term(25, 80);
    term.feed(frame(renderer, DisplayTraits{true, 14}));
    EXPECT_TRUE(term.cell(0, 0).attrs.underline);
    const VTermScreenCell reverse = term.cell(0, 1);
    EXPECT_EQ(VirtualTerminal::rgb(reverse.bg), (Rgb{0xAA, 0xAA, 0xAA}));
    const VTermScreenCell bright = term.cell(0, 2);
    EXPECT_EQ(VirtualTerminal::rgb(bright.fg), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(term.text(0, 3), " ") << "invisible text is not sent";
    EXPECT_EQ(term.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE) << "0B-0C of 14 lines";
}

}  // namespace
}  // namespace tsrdesk::terminal
