// A terminal's size in character cells.
#pragma once

namespace tsrdesk::terminal {

struct TerminalSize {
    int columns = 0;  // 0: unknown, taken as large enough
    int rows = 0;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace tsrdesk::terminal
