// Draws the PC's text screen on a terminal: code page 437 as Unicode, attributes as colours,
// the hardware cursor, and after the first frame only the cells that changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "terminal/color_mode.h"
#include "terminal/cursor_shape.h"
#include "terminal/terminal_size.h"

namespace tsrdesk::terminal {

// What the video mode says about how cells look.
struct DisplayTraits {
    bool monochrome = false;  // attributes as the monochrome adapter shows them
    int cell_height = 8;      // scan lines per character (8 colour, 14 monochrome)
};

class ScreenRenderer {
  public:
    explicit ScreenRenderer(ColorMode mode) : mode_(mode) {}

    [[nodiscard]] ColorMode color_mode() const { return mode_; }

    // The terminal changed size: the next frame is drawn whole.
    void resize(TerminalSize size);
    // The terminal's contents are unknown (after it was given away): the next frame is drawn
    // whole.
    void invalidate();

    // Appends to `out` what brings the terminal from the last frame to `screen`: nothing when
    // nothing changed. A screen larger than the terminal gets a notice that says what size is
    // needed instead. The PC screen sits in the middle of a larger terminal.
    void render(const platform::Screen& screen, const DisplayTraits& traits, std::string& out);
    // Whether render() has something to write even for the screen of the last frame: the
    // whole frame after a resize, the footer, another display.
    [[nodiscard]] bool pending(const DisplayTraits& traits) const {
        return whole_ || !footer_drawn_ || traits.monochrome != last_traits_.monochrome;
    }

    // A line of text (UTF-8) for the row under the PC screen, where the terminal has one;
    // empty clears it.
    void set_footer(std::string text);

  private:
    // How one cell looks, in the terms of the colour mode.
    struct Style {
        std::uint8_t fg = 7, bg = 0;  // PC colours 0-15
        bool underline = false;
        bool reverse = false;  // ColorMode::None only
        bool bold = false;     // ColorMode::None and Ansi8 (bright foreground)
        friend bool operator==(const Style&, const Style&) = default;
    };
    struct Shown {
        char32_t glyph = U' ';
        Style style;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    [[nodiscard]] Shown shown(const platform::Cell& cell, const DisplayTraits& traits) const;
    void full_reset(std::string& out);
    void draw_notice(const platform::Screen& screen, std::string& out);
    void move_to(int row, int column, std::string& out);
    void set_style(const Style& style, std::string& out);
    [[nodiscard]] std::string color_parameter(int color, bool background) const;
    void put(char32_t glyph, std::string& out);
    void draw_footer(std::string& out);
    void place_cursor(const platform::Screen& screen, const DisplayTraits& traits,
                      std::string& out);

    ColorMode mode_;
    TerminalSize size_;
    bool whole_ = true;  // the next frame redraws everything
    bool notice_shown_ = false;
    int screen_rows_ = 0, screen_columns_ = 0;
    int top_ = 0, left_ = 0;  // where the PC screen's first cell is on the terminal
    std::vector<Shown> shadow_;
    // The cells of the last frame, so that an unchanged cell costs one comparison.
    std::vector<platform::Cell> last_cells_;
    DisplayTraits last_traits_;
    // The terminal's state as our output left it; nullopt: unknown.
    std::optional<Style> pen_;
    std::optional<int> cursor_row_, cursor_column_;
    std::optional<bool> cursor_visible_;
    std::optional<CursorShape> cursor_shape_;
    std::string footer_;
    bool footer_drawn_ = true;  // the footer row shows footer_ (a whole frame clears it)
};

}  // namespace tsrdesk::terminal
