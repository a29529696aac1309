// Mode sequences of xterm, kitty and the terminals that follow them.
#include "terminal/terminal_modes.h"

#include <cstdlib>
#include <string_view>

namespace tsrdesk::terminal {

namespace {

constexpr const char* kModes =
    "\x1b[>4;1m"   // modifyOtherKeys 1: tmux forwards extended keys only after this
    "\x1b[?2004h"  // bracketed paste
    "\x1b[?7l";    // no autowrap: a cell in the last column never scrolls the screen

}  // namespace

std::string enter_sequence(const ModeOptions& options) {
    std::string out =
        "\x1b[?1049h"  // alternate screen
        "\x1b[22;0t"   // save the window and icon titles
        "\x1b[>1u";    // kitty keyboard protocol: push flags 1
    out += kModes;
    if (options.xterm_alt_sends_escape) out += "\x1b[?1036s\x1b[?1036h";
    return out;
}

std::string refresh_sequence(const ModeOptions& options) {
    std::string out = "\x1b[?1049h\x1b[=1;1u";
    out += kModes;
    if (options.xterm_alt_sends_escape) out += "\x1b[?1036h";
    return out;
}

std::string leave_sequence(const ModeOptions& options) {
    std::string out;
    if (options.xterm_alt_sends_escape) out += "\x1b[?1036r";
    out +=
        "\x1b[?7h"     // autowrap back on
        "\x1b[?2004l"  // bracketed paste off
        "\x1b[>4m"     // modifyOtherKeys to the terminal's own setting
        "\x1b[<u"      // pop the kitty keyboard flags
        "\x1b[0 q"     // the user's cursor shape
        "\x1b[?25h"    // cursor shown
        "\x1b[0m"      // default colours
        "\x1b]2;\x07"  // an empty title for terminals that cannot restore it...
        "\x1b[23;0t";  // ...and the saved one where they can
    if (options.clear_on_leave) out += "\x1b[H\x1b[2J";
    out += "\x1b[?1049l";  // main screen back, with its cursor
    return out;
}

ModeOptions modes_for_environment() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const char* term = std::getenv("TERM");
    const std::string_view name = term ? term : "";
    ModeOptions options;
    options.xterm_alt_sends_escape =
        set("XTERM_VERSION") && !set("TMUX") && name.starts_with("xterm");
    options.clear_on_leave = name == "linux";
    return options;
}

std::string title_sequence(const std::string& title) {
    std::string out = "\x1b]2;";
    for (const char c : title)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
    out += '\x07';
    return out;
}

}  // namespace tsrdesk::terminal
