// How many colours the terminal shows, from the environment and the terminfo database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tsrdesk::terminal {

enum class ColorMode : std::uint8_t {
    None,        // NO_COLOR, or a terminal without colours: reverse, bold and underline only
    Ansi8,       // SGR 30-37/40-47, bold for the bright foregrounds
    Ansi16,      // and 90-97/100-107 for the bright ones
    Palette256,  // SGR 38;5;n with the nearest cube and grey entries
    TrueColor,   // SGR 38;2;r;g;b with the VGA's exact colours
};

// What the choice depends on.
struct ColorEnvironment {
    std::string no_color;                // $NO_COLOR
    std::string colorterm;               // $COLORTERM
    std::string term;                    // $TERM
    std::optional<int> terminfo_colors;  // the entry's colors# (0: none), when TERM has one
    bool terminfo_direct = false;        // the entry has RGB or Tc: direct colour
};

// NO_COLOR (non-empty) wins; then COLORTERM=truecolor or 24bit, or a direct-colour terminfo
// entry, for true colour; then the entry's colour count; without an entry, a TERM naming
// 256color gets 256 colours, dumb none, and any other 8.
ColorMode choose_color_mode(const ColorEnvironment& env);

// Reads the variables and the terminfo entry of $TERM.
ColorEnvironment read_color_environment();

const char* to_string(ColorMode mode);

}  // namespace tsrdesk::terminal
