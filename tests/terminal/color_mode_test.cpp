// Choosing the colour mode from the environment and the terminfo entry.
#include "terminal/color_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tsrdesk::terminal {
namespace {

// Checks how the number of colours is chosen, first from hand-made environment values and then
// from the real process environment and terminfo. read_color_environment gathers the values and
// choose_color_mode decides on them, so the table can try combinations without touching the
// process.
TEST(ColorMode, ChosenFromTheEnvironment) {
    struct Case {
        ColorEnvironment env;
        ColorMode expected;
    };
    // The rows show the order of precedence. NO_COLOR beats everything, TERM=dumb beats COLORTERM,
    // and COLORTERM beats the terminfo count. Without a terminfo entry, the ending 256color in the
    // name decides, and another non-empty name gets 8 colours.
    const Case cases[] = {
        {{"1", "truecolor", "xterm-256color", 256, true}, ColorMode::None},
        {{"", "truecolor", "xterm-256color", 256, false}, ColorMode::TrueColor},
        {{"", "24bit", "tmux-256color", 256, false}, ColorMode::TrueColor},
        {{"", "", "xterm-direct", 16777216, true}, ColorMode::TrueColor},
        {{"", "", "xterm-256color", 256, false}, ColorMode::Palette256},
        {{"", "", "rxvt-16color", 16, false}, ColorMode::Ansi16},
        {{"", "", "linux", 8, false}, ColorMode::Ansi8},
        {{"", "", "vt100", 0, false}, ColorMode::None},
        {{"", "", "someterm-256color", std::nullopt, false}, ColorMode::Palette256},
        {{"", "", "someterm", std::nullopt, false}, ColorMode::Ansi8},
        {{"", "truecolor", "dumb", std::nullopt, false}, ColorMode::None},
        {{"", "", "", std::nullopt, false}, ColorMode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_color_mode(c.env), c.expected)
            << "TERM=" << c.env.term << " COLORTERM=" << c.env.colorterm
            << " NO_COLOR=" << c.env.no_color;
}

TEST(ColorMode, ReadsTheTerminfoEntry) {
    // Cleared because the outcome depends on them: a COLORTERM of truecolor inherited from the
    // shell would give TrueColor where Palette256 is expected.
    unsetenv("NO_COLOR");
    unsetenv("COLORTERM");
    setenv("TERM", "xterm-256color", 1);
    const ColorEnvironment xterm = read_color_environment();
    if (!xterm.terminfo_colors) GTEST_SKIP() << "no terminfo entry for xterm-256color here";
    EXPECT_EQ(*xterm.terminfo_colors, 256);
    EXPECT_EQ(choose_color_mode(xterm), ColorMode::Palette256);
    setenv("TERM", "linux", 1);
    EXPECT_EQ(choose_color_mode(read_color_environment()), ColorMode::Ansi8);
    setenv("TERM", "no-such-terminal", 1);
    // A missing entry must be empty and not 0, since 0 means a terminal without colour, as in the
    // vt100 row.
    EXPECT_FALSE(read_color_environment().terminfo_colors);
}

}  // namespace
}  // namespace tsrdesk::terminal
