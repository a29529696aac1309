// The month view's screen: the calendar of the chosen day's month at the left and the chosen
// day's appointments at the right, each in a frame that uiserv draws and filled by the desk
// itself, so that both follow the book and the clock while the person looks at them.
#include "desk/shell/month/month_view.h"

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/book/occurrence.h"
#include "desk/shell/appointments/appointment_form.h"
#include "desk/shell/appointments/book_clock.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/appointments/day_names.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/month/month_grid.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/timer/live_key.h"

namespace tsrdesk::shell {

namespace {

using namespace std::chrono;
using book::Moment;

// The calendar at the left: a row of the days' names, then up to six weeks, each a row of
// its number and seven days of four cells (a blank, two digits, the mark).
constexpr ScreenRect kCalendar{{2, 0}, {10, 33}};
constexpr int kHeadingRow = 3, kFirstWeekRow = 4, kMostWeeks = 6;
constexpr int kWeekColumn = 2, kFirstDayColumn = 4, kCellWidth = 4;
constexpr int kCalendarInside = 1, kCalendarWidth = 32;
static_assert(kFirstWeekRow + kMostWeeks == kCalendar.bottom_right.row, "six weeks fill it");
static_assert(kFirstDayColumn + 7 * kCellWidth + 1 == kCalendar.bottom_right.column);
static_assert(kCalendarInside + kCalendarWidth == kCalendar.bottom_right.column);
// Code page 437's bullet, after the digits of a day that holds appointments.
constexpr char kMark = '\x07';
// "Jun 1991" on the calendar's top edge: always as wide.
constexpr int kMonthTitleColumn = 12;
// The keys, under the calendar.
constexpr int kKeyLinesRow = 12, kKeyLinesColumn = 1;
constexpr std::array<std::string_view, 6> kKeyLines{
    "Left, Right     a day",  "Up, Down        a week", "PgUp, PgDn      a month",
    "Ctrl-PgUp/PgDn  a year", "Home            today",  "Ins or A        add on the day",
};

// The chosen day at the right: its appointments, one a line.
constexpr ScreenRect kDayBox{{2, 34}, {22, 79}};
constexpr int kDayFirstRow = 3, kDayLastRow = 21;
constexpr int kDayColumn = 35, kDayWidth = 44;
static_assert(kDayColumn + kDayWidth == kDayBox.bottom_right.column);
// A line of the day: the time in the first 8 cells, the text in the rest, wrapped under itself.
constexpr int kDayTextColumn = 8;
static_assert(kDayTextColumn + 36 <= kDayWidth, "a text the popup shows whole fits on one line");
// "Today, Mon 03 Jun 1991" on the box's top edge, in a span as wide as the longest title.
constexpr int kDayTitleColumn = 36, kDayTitleWidth = 26;

// Each rule rings at most once a day; a month of them, with room to spare.
constexpr int kMostPerAppointment = 62;

constexpr std::array<std::string_view, 10> kHelp{
    "Left and Right move a day, Up and Down a week, PgUp",
    "and PgDn a month, Ctrl-PgUp and Ctrl-PgDn a year;",
    "Home comes back to today.",
    "",
    "A dot after a day: it holds appointments. Today stands",
    "in yellow, the chosen day in the bar; its appointments",
    "stand at the right. Ins (or A) adds one on that day.",
    "",
    "Weeks are numbered as ISO 8601 does: from Monday, week",
    "1 holding the year's first Thursday. Esc goes back.",
};
// Home and A stand last but for the quit key: the row leaves them out first when it is short
// (the lines under the calendar name them).
constexpr Place kPlace{"Arrows Move  PgUp/Dn Month  Esc Back  F1 Help  Home Today  A Add  F10 Quit",
                       "The month", kHelp};

constexpr std::array<std::pair<std::uint16_t, DayMove>, 8> kMoves{{
    {keys::kLeft, DayMove::PreviousDay},
    {keys::kRight, DayMove::NextDay},
    {keys::kUp, DayMove::PreviousWeek},
    {keys::kDown, DayMove::NextWeek},
    {keys::kPgUp, DayMove::PreviousMonth},
    {keys::kPgDn, DayMove::NextMonth},
    {keys::kCtrlPgUp, DayMove::PreviousYear},
    {keys::kCtrlPgDn, DayMove::NextYear},
}};

struct Line {
    std::string text;
    std::uint8_t attribute;
};

// "23", " 5".
std::string two_columns(int n) {
    return (n < 10 ? " " : "") + std::to_string(n);
}

class MonthView {
  public:
    explicit MonthView(Desk& desk)
        : desk_(desk), keeper_(*desk.book_keeper()), chosen_(clock_day(desk.caller())) {}

    void run() {
        draw_frames();
        for (;;) {
            draw_contents();
            const std::uint16_t key =
                read_key_in_live_view(desk_.caller(), desk_.timers(), [this] { draw_contents(); });
            if (!handle(key)) return;
        }
    }

  private:
    void draw_frames() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        video.clear(layout::kWorkArea, p.desk);
        draw_box(desk_.caller(), FrameStyle::Double, kCalendar);
        draw_box(desk_.caller(), FrameStyle::Single, kDayBox);
        for (std::size_t i = 0; i < kKeyLines.size(); ++i)
            video.write(kKeyLinesRow + static_cast<int>(i), kKeyLinesColumn, kKeyLines[i], p.dim);
        const int legend = kKeyLinesRow + static_cast<int>(kKeyLines.size()) + 1;
        video.write(legend, kKeyLinesColumn, std::string(1, kMark) + " the day holds appointments",
                    p.dim);
    }

    // Into video memory only, so that the timer's work may call it.
    void draw_contents() {
        const NameTables names = name_tables(desk_.caller());
        const Moment now = clock_minute(desk_.caller());
        draw_calendar(names, floor<days>(now));
        const local_days day{chosen_};
        const auto held = book::occurrences_between(keeper_.book(), Moment{day},
                                                    Moment{day + days{1}}, kMostPerAppointment);
        draw_day(names, now, held);
        show_hint(names, held.size());
    }

    // The days of `month` that hold an occurrence, by their number.
    [[nodiscard]] std::bitset<32> days_holding(year_month month) const {
        std::bitset<32> holding;
        const Moment from{local_days{month / 1}}, until{local_days{month / last} + days{1}};
        // Each day an occurrence lasts into: a trip of three days marks all three.
        for (const book::Occurrence& o :
             book::occurrences_between(keeper_.book(), from, until, kMostPerAppointment)) {
            const local_days first = std::max(floor<days>(o.when), local_days{month / 1});
            const local_days last =
                std::min(floor<days>(o.end > o.when ? o.end - minutes{1} : o.when),
                         local_days{month / std::chrono::last});
            for (local_days d = first; d <= last; d += days{1})
                holding.set(unsigned(year_month_day{d}.day()));
        }
        return holding;
    }

    void draw_calendar(const NameTables& names, local_days today) {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        const year_month month{chosen_.year(), chosen_.month()};
        video.write(kCalendar.top(), kMonthTitleColumn,
                    " " + names.months.substr((unsigned(month.month()) - 1) * 3, 3) + " " +
                        std::to_string(int(month.year())) + " ",
                    p.desk);
        video.fill(kHeadingRow, kCalendarInside, kCalendarWidth, ' ', p.desk);
        video.write(kHeadingRow, kWeekColumn, "Wk", p.dim);
        for (int d = 0; d < 7; ++d)  // Monday first; the names begin with Sunday
            video.write(kHeadingRow, kFirstDayColumn + d * kCellWidth + 1,
                        names.days.substr(static_cast<std::size_t>((d + 1) % 7) * 3, 3), p.heading);
        const MonthWeeks weeks = weeks_of(month);
        const std::bitset<32> holding = days_holding(month);
        for (int w = 0; w < kMostWeeks; ++w) {
            const int row = kFirstWeekRow + w;
            video.fill(row, kCalendarInside, kCalendarWidth, ' ', p.desk);
            if (w >= weeks.count) continue;
            const local_days monday = weeks.first_monday + days{7 * w};
            video.write(row, kWeekColumn, two_columns(iso_week(monday).number), p.dim);
            for (int d = 0; d < 7; ++d) {
                const local_days day = monday + days{d};
                const year_month_day date{day};
                if (date.month() != month.month()) continue;
                const unsigned n = unsigned(date.day());
                const int column = kFirstDayColumn + d * kCellWidth;
                const bool chosen = date == chosen_;
                const std::uint8_t attribute =
                    chosen ? p.selected : (day == today ? p.heading : p.desk);
                video.write(row, column, " " + two_columns(static_cast<int>(n)), attribute);
                if (holding.test(n))
                    video.fill(row, column + 3, 1, kMark,
                               chosen || day >= today ? attribute : p.dim);
            }
        }
    }

    [[nodiscard]] std::vector<Line> day_lines(Moment now,
                                              const std::vector<book::Occurrence>& held) const {
        const Palette& p = desk_.palette();
        std::vector<Line> lines;
        if (const auto& problem = keeper_.problem()) {
            lines.push_back({" The appointment book cannot be used:", p.heading});
            for (const std::string& line : wrapped({pc_text(*problem)}, kDayWidth - 3))
                lines.push_back({"   " + line, p.desk});
            lines.push_back({" Mend the file; the desk leaves it as it is.", p.desk});
            return lines;
        }
        const auto& all = keeper_.book().appointments();
        for (const book::Occurrence& o : held) {
            const book::Appointment& a = all[o.index];
            // What has gone by, or rang at its start, in the dim colour.
            const std::uint8_t attribute = o.past(now) ? p.dim : p.desk;
            std::string time = " " + time_label(a, o.when) + "  ";
            // An all-day one's text stands after "all day", and goes on under itself.
            const std::size_t column = std::max<std::size_t>(kDayTextColumn, time.size());
            time.resize(column, ' ');
            // wrapped() gives at least one line, an empty one for an empty text.
            for (const std::string& part : wrapped({pc_text(a.text)}, kDayWidth - column)) {
                lines.push_back({time + part, attribute});
                time = std::string(column, ' ');
            }
            // The rule at the right of the text's last line, when it has room there.
            std::string& last = lines.back().text;
            const std::string rule = rule_label(a);
            if (!rule.empty() && last.size() + 2 + rule.size() < kDayWidth) {
                last.resize(kDayWidth - 1 - rule.size(), ' ');
                last += rule;
            }
        }
        if (lines.empty()) {
            lines.push_back({" Nothing on this day.", p.desk});
            lines.push_back({" Ins adds an appointment on it.", p.dim});
        }
        return lines;
    }

    void draw_day(const NameTables& names, Moment now, const std::vector<book::Occurrence>& held) {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        // The title stands on the frame's edge, which fills what it leaves of its span.
        const bool today = local_days{chosen_} == floor<days>(now);
        const std::string title =
            " " + std::string(today ? "Today, " : "") + day_heading(names, chosen_) + " ";
        const std::uint8_t edge = video.character(kDayBox.top(), kDayBox.left() + 1);
        video.fill(kDayBox.top(), kDayTitleColumn, kDayTitleWidth, edge, p.desk);
        video.write(kDayBox.top(), kDayTitleColumn, title, p.desk);

        auto lines = day_lines(now, held);
        const std::size_t rows = kDayLastRow - kDayFirstRow + 1;
        if (lines.size() > rows) {
            const std::size_t more = lines.size() - (rows - 1);
            lines.resize(rows - 1);
            lines.push_back({" ... and " + std::to_string(more) + " more, in Appointments", p.dim});
        }
        for (int row = kDayFirstRow; row <= kDayLastRow; ++row) {
            video.fill(row, kDayColumn, kDayWidth, ' ', p.desk);
            const std::size_t i = static_cast<std::size_t>(row - kDayFirstRow);
            if (i < lines.size())
                video.write(row, kDayColumn, std::string_view(lines[i].text).substr(0, kDayWidth),
                            lines[i].attribute);
        }
    }

    // Row 23: the chosen day's week and how many appointments (`count`) it holds, or why a move
    // was refused.
    void show_hint(const NameTables& names, std::size_t count) {
        if (refusal_) return desk_.places().show_hint(*refusal_);
        const IsoWeek week = iso_week(local_days{chosen_});
        const std::string held = count == 0   ? "nothing"
                                 : count == 1 ? "1 appointment"
                                              : std::to_string(count) + " appointments";
        desk_.places().show_hint("Week " + std::to_string(week.number) + " of " +
                                 std::to_string(week.year) + ": " + held + " on " +
                                 day_heading(names, chosen_) + ".");
    }

    // What a new appointment of the chosen day starts as: today at the next full hour, another
    // day at 09:00.
    [[nodiscard]] book::Appointment fresh() const {
        const Moment now = clock_minute(desk_.caller());
        const auto next = floor<hours>(now) + hours{1};
        int hour = 9;
        if (floor<days>(next) == local_days{chosen_})
            hour = static_cast<int>((next - floor<days>(next)) / hours{1});
        return book::Appointment{chosen_, {hour, 0}, book::Repeat::Once, ""};
    }

    // The form on the chosen day; the view goes to the day of what was saved.
    void add() {
        if (refuse_change_while_unusable(desk_)) return;
        const BookKeeper::Hold hold(keeper_);
        std::optional<book::Appointment> saved;
        run_appointment_form(desk_, "New appointment", fresh(), [&](const book::Appointment& a) {
            const auto why = keeper_.add(a);
            if (!why) saved = a;
            return why;
        });
        if (saved) chosen_ = saved->date;
    }

    void go(DayMove move) {
        if (const auto to = moved(chosen_, move)) {
            chosen_ = *to;
            return;
        }
        const bool back = move == DayMove::PreviousDay || move == DayMove::PreviousWeek ||
                          move == DayMove::PreviousMonth || move == DayMove::PreviousYear;
        refusal_ =
            back ? "The book's years begin with " + std::to_string(book::kFirstYear) +
                       ": there is no day before 1 Jan " + std::to_string(book::kFirstYear) + "."
                 : "The book's years end with " + std::to_string(book::kLastYear) +
                       ": there is no day after 31 Dec " + std::to_string(book::kLastYear) + ".";
    }

    // False when the person goes back.
    bool handle(std::uint16_t key) {
        refusal_.reset();
        if (key == keys::kEsc) return false;
        for (const auto& [move_key, move] : kMoves)
            if (key == move_key) {
                go(move);
                return true;
            }
        if (key == keys::kHome) chosen_ = clock_day(desk_.caller());
        const std::uint8_t ch = keys::character(key);
        if (key == keys::kIns) {
            // The BIOS flipped the Insert state as it took the key; here Ins adds, and the
            // editors' mode stays as it was.
            set_insert_state(desk_.caller(), !insert_state(desk_.caller()));
        }
        if (key == keys::kIns || ch == 'a' || ch == 'A' || ch == '+') add();
        return true;
    }

    Desk& desk_;
    BookKeeper& keeper_;
    year_month_day chosen_;
    std::optional<std::string> refusal_;
};

}  // namespace

void run_month_view(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    MonthView(desk).run();
}

}  // namespace tsrdesk::shell
