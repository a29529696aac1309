// Drawing the Today panel: a heading for each day that has appointments, from today on for a
// week, and the appointments of the day under it, those gone by in the dim colour.
#include "desk/shell/appointments/today_panel.h"

#include <algorithm>

#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/book/text_rules.h"
#include "desk/shell/appointments/appointment_words.h"
#include "desk/shell/appointments/book_clock.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/appointments/day_names.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/shell_options.h"

namespace tsrdesk::shell {

namespace {

using namespace std::chrono;
using book::Moment;

constexpr int kDaysShown = 7;
// On the panel's bottom edge: the main menu's key from the panel to the month view.
constexpr std::string_view kMonthKey = " Tab: the month ";
// A rule that rings many times a week shows at most this many of them.
constexpr int kMostPerAppointment = 16;

struct Line {
    std::string text;
    std::uint8_t attribute;
};

struct Shown {
    book::Occurrence occurrence;
    const book::Appointment* appointment;
};

std::vector<Shown> occurrences(const book::Book& book, Moment from, Moment until) {
    std::vector<Shown> out;
    for (const book::Occurrence& o :
         book::occurrences_between(book, from, until, kMostPerAppointment))
        out.push_back({o, &book.appointments()[o.index]});
    return out;
}

// `text` in lines of at most 56 characters, each after `indent`.
void add_wrapped(std::vector<Line>& lines, const std::string& text, std::string_view indent,
                 std::uint8_t attribute) {
    for (const std::string& line : wrapped({text}, 56))
        lines.push_back({std::string(indent) + line, attribute});
}

std::vector<Line> panel_lines(Desk& desk, std::size_t rows) {
    const Palette& p = desk.palette();
    std::vector<Line> lines;
    if (!desk.book_keeper()) return lines;
    const BookKeeper& keeper = *desk.book_keeper();
    if (const auto& problem = keeper.problem()) {
        lines.push_back({" The appointment book cannot be used:", p.heading});
        add_wrapped(lines, pc_text(*problem), "   ", p.desk);
        lines.push_back({" Mend the file; the desk leaves it as it is.", p.desk});
        return lines;
    }
    if (keeper.book().empty()) {
        lines.push_back({" No appointments yet.", p.desk});
        lines.push_back({" Press A, then Ins, to add one.", p.dim});
        return lines;
    }
    for (const auto* said : {&keeper.notice(), &keeper.bell_note()}) {
        if (!*said) continue;
        add_wrapped(lines, pc_text(**said), " ", p.heading);
        lines.push_back({"", p.desk});
    }
    const Moment now = clock_minute(desk.caller());
    const local_days today = floor<days>(now);
    const NameTables names = name_tables(desk.caller());
    const auto shown = occurrences(keeper.book(), Moment{today}, Moment{today + days{kDaysShown}});
    lines.push_back({" Today, " + day_heading(names, year_month_day{today}), p.heading});
    local_days day = today;
    std::size_t today_count = 0;
    for (const Shown& s : shown) {
        // One that began before today and lasts into it stands under today.
        const local_days on = std::max(floor<days>(s.occurrence.when), today);
        if (on != day) {
            if (day == today && today_count == 0) lines.push_back({"   Nothing today.", p.dim});
            day = on;
            lines.push_back({" " + day_heading(names, year_month_day{on}), p.heading});
        }
        if (on == today) ++today_count;
        const std::string rule = rule_label(*s.appointment);
        std::string line = "   " + time_label(*s.appointment, s.occurrence.when) + "  ";
        // The text as it fits before the rule's label; the form shows it whole.
        const std::size_t room = 56 - line.size() - (rule.empty() ? 0 : rule.size() + 2);
        line += pc_text(book::fitted(s.appointment->text, room));
        line.resize(std::max<std::size_t>(line.size() + 2, 58 - rule.size()), ' ');
        line += rule;
        lines.push_back({line, s.occurrence.past(now) ? p.dim : p.desk});
    }
    if (day == today && today_count == 0) lines.push_back({"   Nothing today.", p.dim});
    if (shown.empty() || floor<days>(shown.back().occurrence.when) <= today) {
        const auto later = book::coming_occurrences(
            keeper.book(), Moment{today + days{kDaysShown}} - minutes{1}, 1);
        if (!later.empty()) {
            const auto& a = keeper.book().appointments()[later.front().index];
            lines.push_back(
                {" Next: " + book::format_date(year_month_day{floor<days>(later.front().when)}) +
                     " " + time_label(a, later.front().when) + "  " +
                     pc_text(book::fitted(a.text, 36)),
                 p.dim});
        }
    }
    if (lines.size() > rows) {
        lines.resize(rows - 1);
        lines.push_back({"   More in the book: press A to see them all.", p.dim});
    }
    return lines;
}

}  // namespace

void draw_today_contents(Desk& desk) {
    const ScreenRect& panel = layout::kTodayPanel;
    const int first = panel.top() + 1, last = panel.bottom() - 1;
    const int left = panel.left() + 1, width = panel.right() - panel.left() - 1;
    const auto lines = panel_lines(desk, static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        desk.video().fill(row, left, width, ' ', desk.palette().desk);
        const std::size_t i = static_cast<std::size_t>(row - first);
        if (i < lines.size())
            desk.video().write(row, left, std::string_view(lines[i].text).substr(0, width),
                               lines[i].attribute);
    }
}

void draw_today_panel(Desk& desk) {
    const ScreenRect& panel = layout::kTodayPanel;
    draw_box(desk.caller(), FrameStyle::Single, panel);
    // A demo clock's desk shows a copy of the book, and says so where the book is first seen.
    const std::string_view title = desk.options().book_copied_from.empty()
                                       ? " Today "
                                       : " Today, from a copy of the book (demo clock) ";
    desk.video().write(panel.top(), panel.left() + 2, title, desk.palette().desk);
    desk.video().write(panel.bottom(), panel.left() + 2, kMonthKey, desk.palette().desk);
    draw_today_contents(desk);
}

}  // namespace tsrdesk::shell
