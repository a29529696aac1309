// Keys typed while the desk starts, on a pseudo-terminal: those typed before it takes the
// terminal (the tty still in the shell's line mode) and those at its first wait are acted on
// once the desk runs, Enter as Enter.
#include <gtest/gtest.h>

#include "simulated_desk.h"
#include "terminal/drawn_screen.h"

namespace tsrdesk::app {
namespace {

using namespace std::chrono_literals;

struct EarlyKeys {
    const char* typed;
    const char* shows;
};

TEST(EarlyKeys, TypedBeforeTheDeskRunsAreActedOnInOrder) {
    const EarlyKeys cases[] = {
        {"\x1b[21~", "Are you sure (Y/N)?"},  // F10
        {"\x1b[B\r", "Wk Mon Tue Wed"},       // Down, Enter: the month view, not the book
        {"q", "Are you sure (Y/N)?"},         // Quit's letter
    };
    for (const EarlyKeys& c : cases) {
        for (const bool before_raw_mode : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(c.typed) +
                         (before_raw_mode ? " before the terminal is taken" : " at once"));
            testing::SimulatedDesk d({1991, 6, 3, 9, 0, 30}, "1991-06-03 23:50 once Call Bob\n");
            if (before_raw_mode)
                d.clock.type(c.typed);
            else
                d.clock.at(d.after(0s), [&] { d.clock.type(c.typed); });
            if (!d.run(3s)) GTEST_SKIP() << "no pseudo-terminal can be made here";
            EXPECT_TRUE(terminal::testing::shown_at(d.clock, -1, c.shows));
        }
    }
}

}  // namespace
}  // namespace tsrdesk::app
