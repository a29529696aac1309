// What a terminal showed when, from the output a SimulatedClock kept with its moments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "simulated_clock.h"
#include "virtual_terminal.h"

namespace tsrdesk::terminal::testing {

// The first moment from `since` on at which the terminal showed `text` on `row` (all rows when
// `row` is negative), replaying everything drawn; nothing when it never did.
inline std::optional<WallTime> shown_at(const SimulatedClock& clock, int row, std::string_view text,
                                        WallTime since = WallTime{0}) {
    VirtualTerminal term(25, 80);
    for (const SimulatedClock::Output& o : clock.output()) {
        term.feed(o.bytes);
        if (o.at < since) continue;
        for (int r = row < 0 ? 0 : row; r <= (row < 0 ? 24 : row); ++r)
            if (term.text(r, 0, 80).find(text) != std::string::npos) return o.at;
    }
    return std::nullopt;
}

// A row of the screen as drawn last.
inline std::string drawn_row(const SimulatedClock& clock, int row) {
    VirtualTerminal term(25, 80);
    for (const SimulatedClock::Output& o : clock.output())
        term.feed(o.bytes);
    return term.text(row, 0, 80);
}

}  // namespace tsrdesk::terminal::testing
