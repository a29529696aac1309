// The timer's work without a machine: which guards run at a tick and a second, and when the
// view in front is redrawn, with the dialogs standing over it and the stamp of what it shows
// set by the test.
#include "desk/shell/timer/timer_work.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tsrdesk::shell {
namespace {

struct Rig {
    int standing = 0;
    ViewStamp stamp;
    TimerWork timers{[this] { return standing; }, [this] { return stamp; }};
    std::string log;
};

TEST(TimerWork, TickWorkRunsOnlyWhileNoDialogOpenedAfterItStands) {
    Rig rig;
    const EveryTick under(rig.timers, [&rig] { rig.log += "u"; });
    rig.standing = 1;  // a dialog over the screen, with work of its own
    const EveryTick over(rig.timers, [&rig] { rig.log += "o"; });
    rig.timers.run_tick_work();
    rig.standing = 2;  // a question over the dialog: neither draws under it
    rig.timers.run_tick_work();
    rig.standing = 0;  // both gone
    rig.timers.run_tick_work();
    EXPECT_EQ(rig.log, "ou");
}

TEST(TimerWork, SecondWorkMayEndItsOwnGuardWhileItRuns) {
    Rig rig;
    std::optional<EverySecond> once;
    once.emplace(rig.timers, [&] {
        rig.log += "1";
        once.reset();
    });
    const EverySecond always(rig.timers, [&rig] { rig.log += "a"; });
    rig.timers.run_second_work();
    rig.timers.run_second_work();
    EXPECT_EQ(rig.log, "1aa");
}

// Only the newest view is redrawn, and only when its stamp has changed since it was drawn and
// no dialog stands over it; a change made under a dialog is drawn once the dialog has gone.
TEST(TimerWork, TheNewestViewIsRedrawnWhenWhatItShowsHasChanged) {
    Rig rig;
    const LiveView behind(rig.timers, [&rig] { rig.log += "b"; });
    std::optional<LiveView> front;
    front.emplace(rig.timers, [&rig] { rig.log += "f"; });
    rig.timers.refresh_live_view();
    EXPECT_EQ(rig.log, "") << "nothing changed since the views were opened";

    rig.stamp.minute = 1;
    rig.timers.refresh_live_view();
    rig.timers.refresh_live_view();
    EXPECT_EQ(rig.log, "f");

    rig.stamp.book_version = 1;
    rig.standing = 1;
    rig.timers.refresh_live_view();
    EXPECT_EQ(rig.log, "f") << "a dialog stands over the view";
    rig.standing = 0;
    rig.timers.refresh_live_view();
    EXPECT_EQ(rig.log, "ff");

    front.reset();
    rig.timers.refresh_live_view();
    EXPECT_EQ(rig.log, "ffb") << "the view behind has not shown the changes";
}

}  // namespace
}  // namespace tsrdesk::shell
