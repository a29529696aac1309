// The month view: its weeks and their ISO numbers, the moves from day to day, and the screen
// as a person reaches and uses it (from the Today panel and the main menu), marks, the chosen
// day's appointments, the book's edges, an appointment added on the chosen day, and a book
// that another program changes meanwhile.
#include <gtest/gtest.h>

#include "desk/shell/month/month_grid.h"
#include "desk_fixture.h"
#include "support/file_bytes.h"

namespace tsrdesk::shell {
namespace {

using namespace std::chrono;
using support::Picture;
using support::shows;
using support::shows_attributes;
using support::whole_rows;
using testing::DeskMachine;
using testing::has;
using testing::kColours;

constexpr const char* kHeader = "# tsrdesk appointments 1\n";

using support::write_file;

TEST(MonthGrid, NumbersWeeksAsIso8601Does) {
    struct Case {
        year_month_day day;
        IsoWeek week;
    };
    for (const Case& c : {
             Case{1991y / June / 3, {1991, 23}},
             {2026y / January / 1, {2026, 1}},    // a Thursday: week 1 of its own year
             {2021y / January / 3, {2020, 53}},   // a Sunday: the last week of the year before
             {2024y / December / 30, {2025, 1}},  // a Monday: week 1 of the next year
             {2027y / January / 3, {2026, 53}},
             {1980y / January / 1, {1980, 1}},
             {2099y / December / 31, {2099, 53}},
         }) {
        SCOPED_TRACE(int(c.day.year()));
        EXPECT_EQ(iso_week(local_days{c.day}), c.week);
    }
}

TEST(MonthGrid, LaysOutFourToSixWeeksFromTheMondayOnOrBeforeTheFirst) {
    EXPECT_EQ(weeks_of(2021y / February).first_monday, local_days{2021y / February / 1});
    EXPECT_EQ(weeks_of(2021y / February).count, 4);
    EXPECT_EQ(weeks_of(1991y / June).first_monday, local_days{1991y / May / 27});
    EXPECT_EQ(weeks_of(1991y / June).count, 5);
    EXPECT_EQ(weeks_of(2021y / August).count, 6);
}

TEST(MonthGrid, MovesKeepTheDayOfTheMonthWhereTheMonthHasItAndStayInTheBooksYears) {
    struct Case {
        year_month_day from;
        DayMove move;
        std::optional<year_month_day> to;
    };
    for (const Case& c : {
             Case{1991y / June / 3, DayMove::PreviousWeek, 1991y / May / 27},
             {1991y / December / 31, DayMove::NextDay, 1992y / January / 1},
             {1991y / January / 31, DayMove::NextMonth, 1991y / February / 28},
             {1992y / March / 31, DayMove::PreviousMonth, 1992y / February / 29},
             {1992y / February / 29, DayMove::NextYear, 1993y / February / 28},
             {1991y / December / 15, DayMove::NextMonth, 1992y / January / 15},
             {1980y / January / 1, DayMove::PreviousDay, std::nullopt},
             {1980y / December / 31, DayMove::PreviousYear, std::nullopt},
             {2099y / December / 31, DayMove::NextWeek, std::nullopt},
             {2099y / December / 1, DayMove::NextMonth, std::nullopt},
         }) {
        SCOPED_TRACE(std::to_string(int(c.from.year())) + "-" +
                     std::to_string(unsigned(c.from.month())) + "-" +
                     std::to_string(unsigned(c.from.day())));
        EXPECT_EQ(moved(c.from, c.move), c.to);
    }
}

// The month view's screen, the calendar and the day's box side by side, rows 2 to 22.
Picture beside(const Picture& calendar, const Picture& day) {
    Picture rows;
    for (std::size_t i = 0; i < day.size(); ++i) {
        const std::string left = i < calendar.size() ? calendar[i] : "";
        rows.push_back(left + std::string(34 - support::cells_in(left), ' ') + day[i]);
    }
    return rows;
}

// The chosen day's box: its title on the top edge and its lines.
Picture day_box(const std::string& title, const Picture& lines) {
    std::string top = "┌─ " + title + " ";
    while (support::cells_in(top) < 45)
        top += "─";
    Picture box{top + "┐"};
    for (std::size_t i = 0; i < 19; ++i) {
        const std::string line = i < lines.size() ? lines[i] : "";
        box.push_back("│" + line + std::string(44 - support::cells_in(line), ' ') + "│");
    }
    box.push_back("└────────────────────────────────────────────┘");
    return box;
}

// The keys under the calendar, rows 11 to 19.
const Picture kKeyLines = {"",
                           " Left, Right     a day",
                           " Up, Down        a week",
                           " PgUp, PgDn      a month",
                           " Ctrl-PgUp/PgDn  a year",
                           " Home            today",
                           " Ins or A        add on the day",
                           "",
                           " • the day holds appointments"};

const Picture kJune1991 = {
    "╔═══════════ Jun 1991 ═══════════╗", "║ Wk Mon Tue Wed Thu Fri Sat Sun ║",
    "║ 22                      1   2  ║", "║ 23  3•  4•  5   6   7   8   9  ║",
    "║ 24 10• 11  12  13  14  15  16  ║", "║ 25 17• 18  19  20  21  22  23  ║",
    "║ 26 24• 25  26  27  28• 29  30  ║", "║                                ║",
    "╚════════════════════════════════╝",
};

Picture with_key_lines(Picture calendar) {
    calendar.insert(calendar.end(), kKeyLines.begin(), kKeyLines.end());
    return calendar;
}

const std::string kBook = std::string(kHeader) +
                          "1991-05-31 10:00 once Last of May\n"
                          "1991-06-03 09:30 weekly Team meeting\n"
                          "1991-06-04 14:00 once Dentist\n"
                          "1991-06-28 08:00 monthly Rent\n";

// The clock starts at 1991-06-03 09:00, a Monday.
TEST(MonthView, ShowsTheMonthItsWeeksTheDaysThatHoldAppointmentsAndTheChosenDay) {
    DeskMachine desk;
    write_file(desk.options.book_file, kBook);
    const auto june = desk.step("<Tab>");
    const auto tuesday = desk.step("<Right>");
    const auto may = desk.step("<PgUp>");
    const auto rent = desk.step("<Home><Down><Down><Down><Right><Right><Right><Right>");
    const auto next_year = desk.step("<CtrlPgDn>");
    const auto menu = desk.step("<Esc>");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);

    Picture screen{
        " tsrdesk                                   Mon 03 Jun 91 09:00              INS", ""};
    const Picture middle =
        beside(with_key_lines(kJune1991),
               day_box("Today, Mon 03 Jun 1991", {" 09:30  Team meeting                 weekly"}));
    screen.insert(screen.end(), middle.begin(), middle.end());
    screen.push_back(" Week 23 of 1991: 1 appointment on Mon 03 Jun 1991.");
    screen.push_back(
        " Arrows Move  PgUp/Dn Month  Esc Back  F1 Help  F10 Quit         ^N Num ^K Caps");
    // Week numbers dim, the days' names in the heading colour, the chosen day (today) in the
    // bar; the keys under the calendar dim.
    Picture colours(25, "d");
    colours[0] = "TTTTTTTT.";
    colours[3] = "ddhhdyyydyyydyyydyyydyyydyyydyyyd";
    for (int r = 4; r <= 8; ++r)
        colours[static_cast<std::size_t>(r)] = "ddhhd";
    colours[5] = "ddhhrrrrd";
    for (std::size_t i = 0; i < kKeyLines.size(); ++i)
        if (!kKeyLines[i].empty())
            colours[11 + i] = "d" + std::string(support::cells_in(kKeyLines[i]) - 1, 'h') + "d";
    colours[23] = "h";
    colours[24] = "rkkkkkkrrrrrrrkkkkkkkrrrrrrrrkkkrrrrrrrkkrrrrrrrkkkr";
    EXPECT_TRUE(shows(desk.shot(june), whole_rows(0, 25), screen, colours, kColours));

    EXPECT_TRUE(
        shows(desk.shot(tuesday), {2, 0, 21, 80},
              beside(with_key_lines(kJune1991), day_box("Tue 04 Jun 1991", {" 14:00  Dentist"}))));
    // Today stays in yellow, the chosen day has the bar.
    EXPECT_TRUE(shows_attributes(desk.shot(tuesday), {5, 4, 1, 8}, {"yyyyrrrr"}, kColours));

    const Picture may_1991 = {
        "╔═══════════ May 1991 ═══════════╗", "║ Wk Mon Tue Wed Thu Fri Sat Sun ║",
        "║ 18          1   2   3   4   5  ║", "║ 19  6   7   8   9  10  11  12  ║",
        "║ 20 13  14  15  16  17  18  19  ║", "║ 21 20  21  22  23  24  25  26  ║",
        "║ 22 27  28  29  30  31•         ║", "║                                ║",
        "╚════════════════════════════════╝",
    };
    EXPECT_TRUE(shows(desk.shot(may), {2, 0, 21, 80},
                      beside(with_key_lines(may_1991),
                             day_box("Sat 04 May 1991", {" Nothing on this day.",
                                                         " Ins adds an appointment on it."}))));
    EXPECT_TRUE(shows_attributes(desk.shot(may), {8, 20, 1, 4}, {"dddh"}, kColours))
        << "the mark of a day gone by dim";

    EXPECT_TRUE(shows(desk.shot(rent), {2, 34, 2, 46},
                      {"┌─ Fri 28 Jun 1991 ──────────────────────────┐",
                       "│ 08:00  Rent                        monthly │"}));
    EXPECT_TRUE(shows(desk.shot(next_year), {2, 0, 1, 80},
                      {"╔═══════════ Jun 1992 ═══════════╗┌─ Sun 28 Jun 1992 ───────────────"
                       "───────────┐"}));
    EXPECT_TRUE(shows(desk.shot(menu), whole_rows(3, 2),
                      {" ║ Appointments ║ │ Today, Mon 03 Jun 1991                              "
                       "       │",
                       " ║ View month   ║ │   09:30  Team meeting                              "
                       "weekly  │"}));
}

// The day's box and the marks follow what another program saves to the book meanwhile.
TEST(MonthView, FollowsTheBookAsAnotherProgramChangesIt) {
    DeskMachine desk;
    write_file(desk.options.book_file, kBook);
    const auto before = desk.step("v");
    desk.then(before, [&] {
        write_file(desk.options.book_file, kBook + "1991-06-03 17:00 once Added outside\n" +
                                               "1991-06-06 12:00 once Lunch\n");
    });
    const auto after = desk.step("");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(before), {3, 34, 2, 46},
                      {"│ 09:30  Team meeting                 weekly │",
                       "│                                            │"}));
    EXPECT_TRUE(shows(desk.shot(after), {3, 34, 2, 46},
                      {"│ 09:30  Team meeting                 weekly │",
                       "│ 17:00  Added outside                       │"}));
    EXPECT_TRUE(shows(desk.shot(after), {5, 0, 1, 34}, {"║ 23  3•  4•  5   6•  7   8   9  ║"}));
}

TEST(MonthView, StopsAtTheBooksYearsAndSaysWhy) {
    DeskMachine desk;
    std::string back_to_1980 = "v";
    for (int i = 0; i < 11; ++i)
        back_to_1980 += "<CtrlPgUp>";
    const auto first_year = desk.step(back_to_1980);
    const auto refused = desk.step("<CtrlPgUp>");
    const auto moved_on = desk.step("<Left>");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    const Picture title = {"╔═══════════ Jun 1980 ═══════════╗"};
    EXPECT_TRUE(shows(desk.shot(first_year), {2, 0, 1, 34}, title));
    EXPECT_TRUE(shows(desk.shot(refused), {2, 0, 1, 34}, title));
    EXPECT_TRUE(shows(desk.shot(refused), whole_rows(23),
                      {" The book's years begin with 1980: there is no day before 1 Jan 1980."}));
    EXPECT_TRUE(shows(desk.shot(moved_on), whole_rows(23),
                      {" Week 23 of 1980: nothing on Mon 02 Jun 1980."}))
        << "the next move goes on";
}

TEST(MonthView, InsAddsAnAppointmentOnTheChosenDay) {
    DeskMachine desk;
    const auto form = desk.step("v<Right><Right><Ins>");
    const auto added = desk.step("<Enter><Enter><Enter>Lunch with Ann<Enter>");
    const auto help = desk.step("<F1>");
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(
        shows(desk.shot(form), {4, 6, 2, 40}, {"Date      1991-06-05  Wed", "Time      09:00"}));
    EXPECT_EQ(desk.file(desk.options.book_file),
              std::string(kHeader) + "1991-06-05 09:00 once Lunch with Ann\n");
    EXPECT_TRUE(shows(desk.shot(added), {3, 34, 1, 46},
                      {"│ 09:00  Lunch with Ann                      │"}));
    EXPECT_TRUE(shows(desk.shot(added), {5, 0, 1, 34}, {"║ 23  3   4   5•  6   7   8   9  ║"}))
        << "the day now holds an appointment";
    EXPECT_TRUE(has(desk.screen(help), "═ The month ═")) << desk.screen(help);
    EXPECT_TRUE(has(desk.screen(help), "Ctrl-PgUp and Ctrl-PgDn a year"));
}

}  // namespace
}  // namespace tsrdesk::shell
