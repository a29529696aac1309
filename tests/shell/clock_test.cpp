// The desk's clock following the host's: when the host's local time steps (summer time ends,
// the host slept), the PC's clock, its status line and the book's alarms follow, and nothing
// rings twice or is skipped.
#include <gtest/gtest.h>

#include "desk_fixture.h"

namespace tsrdesk::shell {
namespace {

using namespace std::chrono_literals;
using support::shows;
using support::whole_rows;
using testing::DeskMachine;
using testing::has;
using testing::shows_popup;

constexpr const char* kHeader = "# tsrdesk appointments 1\n";

// A quiet desk (one Esc closes a popup) with `book`, its clock starting at `start`, and a host
// clock that runs with the machine's virtual time from `start` and after `step_after` of it
// steps by `step`.
struct SteppingDesk {
    SteppingDesk(const platform::CalendarTime& start, const std::string& book,
                 std::chrono::seconds step_after, std::chrono::seconds step)
        : desk(support::at_clock(start)) {
        std::ofstream(desk.options.book_file, std::ios::binary) << kHeader << book;
        desk.options.quiet = true;
        desk.options.host_clock = [this, origin = start.to_sys_seconds(), step_after, step] {
            const auto run = std::chrono::floor<std::chrono::seconds>(desk.machine.now());
            return platform::CalendarTime::from_sys_seconds(origin + run +
                                                            (run >= step_after ? step : 0s));
        };
    }
    SteppingDesk(const SteppingDesk&) = delete;
    SteppingDesk& operator=(const SteppingDesk&) = delete;

    DeskMachine desk;
};

// Summer time ends at 03:00, which becomes 02:00 again: the hour comes twice, and what rang in
// it the first time does not ring the second.
TEST(DeskClock, TheHourThatComesTwiceRingsOnce) {
    SteppingDesk stepping({2027, 10, 31, 2, 58, 50}, "2027-10-31 02:59 daily Night shift\n", 70s,
                          -1h);
    DeskMachine& desk = stepping.desk;
    // Each step's screen is taken when the next one begins.
    const auto first = desk.step("");         // seen at 02:59:02
    desk.step("", 10s);                       // 02:59:02
    const auto stepped = desk.step("<Esc>");  // seen at 02:00:04, the clock set back
    const auto second = desk.step("", 60s);   // seen at 02:59:09, the second time
    desk.step("", 59min + 5s);
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows_popup(desk.shot(first), "27/10/31 02:59 Desk 01", "Night shift"));
    EXPECT_TRUE(
        shows(desk.shot(stepped), whole_rows(0),
              {" tsrdesk                                   Sun 31 Oct 27 02:00              INS"}));
    EXPECT_TRUE(
        shows(desk.shot(second), whole_rows(0),
              {" tsrdesk                                   Sun 31 Oct 27 02:59              INS"}));
    EXPECT_FALSE(has(desk.screen(second), "║ Night shift")) << "it rang again";
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n2027-10-31 02:59 daily;rang=2027-10-31 Night shift\n")
        << "the book marks what rang";
}

// The host slept from Friday evening to Monday morning: the PC's clock steps on with it, and
// the daily appointment that passed twice rings once, and moves on past now.
TEST(DeskClock, AStepOverDaysRingsWhatItPassedOnce) {
    SteppingDesk stepping({2027, 5, 7, 18, 0, 0},
                          "2027-05-08 09:00 daily Stand-up\n2027-05-09 12:00 once Lunch\n", 10s,
                          62h + 30min);  // on to Monday 08:30
    DeskMachine& desk = stepping.desk;
    // Each step's screen is taken when the next one begins.
    const auto woken = desk.step("");  // seen at 08:30:02 on Monday
    desk.step("", 10s);
    const auto next = desk.step("<Esc>");
    const auto done = desk.step("<Esc>");
    desk.step("");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(
        shows(desk.shot(woken), whole_rows(0),
              {" tsrdesk                                   Mon 10 May 27 08:30              INS"}));
    EXPECT_TRUE(shows_popup(desk.shot(woken), "27/05/10 08:30 Desk 01", "Stand-up"));
    EXPECT_TRUE(shows_popup(desk.shot(next), "27/05/10 08:30 Desk 01", "Lunch"));
    // Late by days, each says the day it was due; of the two Stand-ups passed over, the last.
    EXPECT_EQ(desk.cells(woken, 23, 0, 52), " This alarm rings late: it was due 2027-05-09 09:00.");
    EXPECT_EQ(desk.cells(next, 23, 0, 52), " This alarm rings late: it was due 2027-05-09 12:00.");
    EXPECT_TRUE(
        shows(desk.shot(done), whole_rows(2, 4),
              {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
               " ║ Appointments ║ │ Today, Mon 10 May 2027                                     │",
               " ║ View month   ║ │   09:00  Stand-up                                   daily  │",
               " ║ Note         ║ │ Tue 11 May 2027                                            │"}))
        << "no popup";
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n2027-05-08 09:00 daily;rang=2027-05-09 Stand-up\n"
              "2027-05-09 12:00 once;rang=2027-05-09 Lunch\n")
        << "both days of the daily one are marked as rung, once for all";
}

// The popup's title gives the moment it rings, so one that rings late has row 23 say when it
// was due, until it closes; one on time leaves the row as it was.
TEST(DeskClock, ALateAlarmSaysWhenItWasDue) {
    SteppingDesk stepping({2027, 5, 10, 8, 59, 50},
                          "2027-05-10 09:00 once On time\n2027-05-10 09:20 once Passed over\n", 70s,
                          1h);  // on to 10:01
    DeskMachine& desk = stepping.desk;
    // Each step's screen is taken when the next one begins.
    const auto on_time = desk.step("");      // seen at 09:00:01
    desk.step("<Esc>", 10s);                 // seen at 10:01:02
    const auto late = desk.step("", 61s);    // seen at 10:01:04
    const auto closed = desk.step("<Esc>");  // seen at 10:01:06
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows_popup(desk.shot(on_time), "27/05/10 09:00 Desk 01", "On time"));
    EXPECT_TRUE(shows_popup(desk.shot(late), "27/05/10 10:01 Desk 01", "Passed over"));
    const std::string hint = desk.cells(closed, 23, 0, 80);
    EXPECT_EQ(desk.cells(on_time, 23, 0, 80), hint) << "on time, the hint stays";
    EXPECT_EQ(desk.cells(late, 23, 0, 80),
              " This alarm rings late: it was due 09:20." + std::string(39, ' '));
    EXPECT_NE(hint.find("The appointment book"), std::string::npos) << hint;
}

}  // namespace
}  // namespace tsrdesk::shell
