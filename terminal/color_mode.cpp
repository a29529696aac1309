// Colour-mode detection; the terminfo database is read through ncurses' tinfo library.
#include "terminal/color_mode.h"

#include <term.h>

#include <algorithm>
#include <cstdlib>

namespace tsrdesk::terminal {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The terminfo entry's colour count and direct-colour flag. setupterm fills ncurses'
// process-wide current terminal; it is released again at once, so nothing stays behind.
void read_terminfo(ColorEnvironment& env) {
    if (env.term.empty()) return;
    int error = 0;
    if (setupterm(env.term.c_str(), -1, &error) != 0) return;  // no entry for this terminal
    env.terminfo_colors = std::max(0, tigetnum("colors"));
    const int rgb_flag = tigetflag("RGB");
    const int rgb_number = tigetnum("RGB");
    const int tc_flag = tigetflag("Tc");
    env.terminfo_direct = rgb_flag > 0 || rgb_number > 0 || tc_flag > 0;
    del_curterm(cur_term);
}

}  // namespace

ColorMode choose_color_mode(const ColorEnvironment& env) {
    if (!env.no_color.empty()) return ColorMode::None;
    if (env.term == "dumb") return ColorMode::None;
    if (env.colorterm == "truecolor" || env.colorterm == "24bit" || env.terminfo_direct)
        return ColorMode::TrueColor;
    if (env.terminfo_colors) {
        const int n = *env.terminfo_colors;
        if (n >= 256) return ColorMode::Palette256;
        if (n >= 16) return ColorMode::Ansi16;
        if (n >= 8) return ColorMode::Ansi8;
        return ColorMode::None;
    }
    if (env.term.find("256color") != std::string::npos) return ColorMode::Palette256;
    if (env.term.empty()) return ColorMode::None;
    return ColorMode::Ansi8;
}

ColorEnvironment read_color_environment() {
    ColorEnvironment env;
    env.no_color = variable("NO_COLOR");
    env.colorterm = variable("COLORTERM");
    env.term = variable("TERM");
    read_terminfo(env);
    return env;
}

const char* to_string(ColorMode mode) {
    switch (mode) {
        case ColorMode::None:
            return "no colour";
        case ColorMode::Ansi8:
            return "8 colours";
        case ColorMode::Ansi16:
            return "16 colours";
        case ColorMode::Palette256:
            return "256 colours";
        case ColorMode::TrueColor:
            return "true colour";
    }
    return "?";
}

}  // namespace tsrdesk::terminal
