// The appointment book's screen: every appointment in time order, one a line, with keys to add,
// change and delete them. The list follows the book while the person looks at it, as when an
// alarm has moved an appointment on.
#include "desk/shell/appointments/appointment_list.h"

#include <algorithm>
#include <array>

#include "desk/book/fields.h"
#include "desk/shell/appointments/appointment_form.h"
#include "desk/shell/appointments/book_clock.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/timer/timer_work.h"

namespace tsrdesk::shell {

namespace {

using book::Appointment;
using namespace std::chrono;

constexpr ScreenRect kFrame{{1, 0}, {22, 79}};
constexpr int kHeaderRow = 2, kFirstRow = 3, kLastRow = 21;
constexpr int kRows = kLastRow - kFirstRow + 1;
// The columns of the list, as its heading names them; a row is written from column 1.
constexpr std::string_view kHeading = "Date        Day  Time   Repeat          Text";
constexpr int kHeadingColumn = 2;
constexpr std::size_t kTextColumn = kHeading.find("Text") + kHeadingColumn;
static_assert(kTextColumn + book::kMaxTextChars <= 79, "a whole text fits inside the frame");
// Below the screen: the list shows its current line as a bar, not with the cursor.
constexpr ScreenPos kCursorAway{25, 0};

constexpr std::array<std::string_view, 6> kHelp{
    "Ins (or A) adds an appointment, Enter (or C) changes the",
    "one under the bar, Del (or D) deletes it after asking.",
    "Up, Down, PgUp, PgDn, Home and End move the bar.",
    "",
    "Each alarm rings at its minute, wherever you are in the",
    "desk; Esc closes its popup. Esc here goes back.",
};
// The letters are shorter than Ins, Enter and Del (which the help names): beside the front
// end's lock-key legend the row keeps every pair.
constexpr Place kPlace{"A Add  C Change  D Delete  Esc Back  F1 Help  F10 Quit", "Appointments",
                       kHelp};

class AppointmentList {
  public:
    explicit AppointmentList(Desk& desk) : desk_(desk), keeper_(*desk.book_keeper()) {}

    void run() {
        draw_frame();
        for (;;) {
            draw_rows();
            set_cursor(desk_.caller(), kCursorAway);
            std::uint16_t key = 0;
            {
                const LiveView view(desk_.timers(), [this] { draw_rows(); });
                key = read_key(desk_.caller());
            }
            if (!handle(key)) return;
        }
    }

  private:
    [[nodiscard]] const std::vector<Appointment>& all() const {
        return keeper_.book().appointments();
    }

    void draw_frame() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        video.clear(layout::kWorkArea, p.desk);
        draw_box(desk_.caller(), FrameStyle::Double, kFrame);
        video.write(kFrame.top(), 3,
                    copied() ? " Appointments: a copy of the book (demo clock) " : " Appointments ",
                    p.desk);
        video.write(kHeaderRow, kHeadingColumn, kHeading, p.heading);
    }

    // The rows, written into video memory only, so that the timer's work may call it.
    void draw_rows() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        const std::size_t n = all().size();
        current_ = n == 0 ? 0 : std::min(current_, n - 1);
        top_ = std::min(top_, current_);
        if (current_ >= top_ + kRows) top_ = current_ - kRows + 1;
        const NameTables names = name_tables(desk_.caller());
        const auto now = clock_now();
        for (int row = kFirstRow; row <= kLastRow; ++row) {
            const std::size_t i = top_ + static_cast<std::size_t>(row - kFirstRow);
            video.fill(row, 1, 78, ' ', p.desk);
            if (i >= n) continue;
            const Appointment& a = all()[i];
            const unsigned w = weekday{sys_days{a.date}}.c_encoding();
            std::string line = " " + book::format_date(a.date) + "  " +
                               names.days.substr(w * 3, 3) + "  " + book::format_time(a.time) +
                               "  " + std::string(book::repeat_name(a.repeat));
            line.resize(kTextColumn - 1, ' ');
            line += pc_text(a.text);
            line.resize(78, ' ');
            const bool gone = a.repeat == book::Repeat::Once && a.start() < now;
            video.write(row, 1, line, i == current_ ? p.selected : (gone ? p.dim : p.desk));
            if (i == current_) video.paint(row, 1, 78, p.selected);
        }
        if (n == 0 && keeper_.problem()) {
            int row = kFirstRow;
            video.write(row++, 2, "The appointment book cannot be used:", p.heading);
            for (const std::string& line : wrapped({pc_text(*keeper_.problem())}, 74))
                if (row < kLastRow) video.write(row++, 4, line, p.desk);
            video.write(std::min(row, kLastRow), 2,
                        "Mend the file; the desk leaves it as it is and adds nothing to it.",
                        p.dim);
        } else if (n == 0) {
            video.write(kFirstRow, 2, "No appointments yet.", p.desk);
            video.write(kFirstRow + 1, 2,
                        "Press Ins to add one; the form asks for its date, "
                        "time, rule and text.",
                        p.dim);
        }
        const std::string count =
            std::to_string(n) + (n == 1 ? " appointment in " : " appointments in ");
        if (copied())
            desk_.places().show_hint(count + "a copy for the demo clock; " +
                                     pc_text(desk_.options().book_copied_from.string()) +
                                     " stays as it is");
        else
            desk_.places().show_hint(count + pc_text(keeper_.path().string()));
        if (const auto& problem = keeper_.problem()) desk_.places().show_hint(pc_text(*problem));
    }

    [[nodiscard]] bool copied() const { return !desk_.options().book_copied_from.empty(); }

    // A book that cannot be used takes no change: that is said at the key, before the form.
    bool refused_while_unusable() {
        const auto& problem = keeper_.problem();
        if (!problem) return false;
        desk_.dialogs().refuse({"The appointment book cannot be used now:", pc_text(*problem),
                                "Mend the file; the desk leaves it as it is."});
        return true;
    }

    [[nodiscard]] book::Moment clock_now() const { return clock_minute(desk_.caller()); }

    // What a new appointment starts as: today at the next full hour.
    [[nodiscard]] Appointment fresh() const {
        const auto next = floor<hours>(clock_now()) + hours{1};
        const auto day = floor<days>(next);
        return Appointment{year_month_day{day},
                           {static_cast<int>((next - day) / hours{1}), 0},
                           book::Repeat::Once,
                           ""};
    }

    void select(const Appointment& a) {
        const auto found = std::find(all().begin(), all().end(), a);
        if (found != all().end()) current_ = static_cast<std::size_t>(found - all().begin());
    }

    // The form, and the bar on the appointment saved with `save`.
    void edit(std::string_view title, const Appointment& start,
              const std::function<std::optional<std::string>(const Appointment&)>& save) {
        const BookKeeper::Hold hold(keeper_);
        std::optional<Appointment> saved;
        if (run_appointment_form(desk_, title, start, [&](const Appointment& a) {
                const auto why = save(a);
                if (!why) saved = a;
                return why;
            }))
            select(*saved);
    }

    void add() {
        if (refused_while_unusable()) return;
        edit("New appointment", fresh(), [this](const Appointment& a) { return keeper_.add(a); });
    }

    void change() {
        if (all().empty() || refused_while_unusable()) return;
        const Appointment old = all()[current_];
        edit("Change the appointment", old,
             [this, &old](const Appointment& a) { return keeper_.replace(old, a); });
    }

    void remove() {
        if (all().empty() || refused_while_unusable()) return;
        const BookKeeper::Hold hold(keeper_);
        const Appointment doomed = all()[current_];
        if (desk_.dialogs().ask("Delete", " Delete this appointment (Y/N)? ") != Answer::Yes)
            return;
        if (const auto why = keeper_.remove(doomed))
            desk_.dialogs().refuse({"The appointment was not deleted:", pc_text(*why)});
    }

    // False when the person goes back.
    bool handle(std::uint16_t key) {
        const std::size_t n = all().size();
        const auto typed = [key](char lower) {
            const std::uint8_t ch = keys::character(key);
            return ch == lower || ch == lower - 0x20;
        };
        if (key == keys::kEsc) return false;
        if (key == keys::kUp && current_ > 0) --current_;
        if (key == keys::kDown && current_ + 1 < n) ++current_;
        if (key == keys::kPgUp) current_ -= std::min<std::size_t>(current_, kRows);
        if (key == keys::kPgDn && n > 0) current_ = std::min(n - 1, current_ + kRows);
        if (key == keys::kHome) current_ = 0;
        if (key == keys::kEnd && n > 0) current_ = n - 1;
        if (key == keys::kIns) {
            // The BIOS flipped the Insert state as it took the key; here Ins adds, and the
            // editors' mode (INS on the status line) stays as it was.
            set_insert_state(desk_.caller(), !insert_state(desk_.caller()));
        }
        if (key == keys::kIns || typed('a') || keys::character(key) == '+') add();
        if (key == keys::kEnter || typed('c')) change();
        if (key == keys::kDel || typed('d') || keys::character(key) == '-') remove();
        return true;
    }

    Desk& desk_;
    BookKeeper& keeper_;
    std::size_t current_ = 0;
    std::size_t top_ = 0;
};

}  // namespace

void run_appointments(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    AppointmentList(desk).run();
}

}  // namespace tsrdesk::shell
