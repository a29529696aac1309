// The appointment book's screen: every appointment in time order, one a line, with keys to add,
// change and delete them, and a search that shows only those that hold a text. The list
// follows the book while the person looks at it, as when an alarm has moved an appointment on.
#include "desk/shell/appointments/appointment_list.h"

#include <algorithm>
#include <array>

#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/book/text_rules.h"
#include "desk/book/text_search.h"
#include "desk/shell/appointments/appointment_form.h"
#include "desk/shell/appointments/appointment_words.h"
#include "desk/shell/appointments/book_clock.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/field_editor.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/timer/live_key.h"
#include "platform/cp437.h"

namespace tsrdesk::shell {

namespace {

using book::Appointment;
using namespace std::chrono;

constexpr ScreenRect kFrame{{1, 0}, {22, 79}};
constexpr int kHeaderRow = 2, kFirstRow = 3, kLastRow = 21;
constexpr int kRows = kLastRow - kFirstRow + 1;
// The columns of the list, as its heading names them; a row is written from column 1.
constexpr std::string_view kHeading = "Date        Day  Time         Repeat          Text";
constexpr int kHeadingColumn = 2;
constexpr std::size_t kTimeColumn = kHeading.find("Time") + kHeadingColumn;
constexpr std::size_t kRepeatColumn = kHeading.find("Repeat") + kHeadingColumn;
constexpr std::size_t kTextColumn = kHeading.find("Text") + kHeadingColumn;
// What the row shows of a text; the form shows it whole.
constexpr std::size_t kTextRoom = 79 - kTextColumn;

constexpr std::array<std::string_view, 10> kHelp{
    "Ins (or A) adds an appointment, Enter (or C) changes the",
    "one under the bar, Del (or D) deletes it after asking.",
    "Up, Down, PgUp, PgDn, Home and End move the bar.",
    "",
    "F (or /) finds the appointments whose text holds what you",
    "type, capitals and small letters alike: the list shows",
    "only those, and Esc shows them all again.",
    "",
    "Each alarm rings at its minute, wherever you are in the",
    "desk; Esc closes its popup. Esc here goes back.",
};
// Adding, changing and deleting share one pair, with letters shorter than Ins, Enter and Del
// (which the help names): beside the front end's lock-key legend the row keeps every pair.
constexpr Place kPlace{"A/C/D Add/Edit/Del  F Find  Esc Back  F1 Help  F10 Quit", "Appointments",
                       kHelp};
// While a search shows only what it found, Esc shows every appointment again.
constexpr Place kSearchPlace{"A/C/D Add/Edit/Del  F Find  Esc All  F1 Help  F10 Quit",
                             "Appointments", kHelp};

// The search's line editor, over the list.
constexpr ScreenPos kSearchAt{9, 10};
constexpr std::uint8_t kSearchWidth = 60;
constexpr std::string_view kSearchPrompt = " Text: ";
constexpr std::uint16_t kSearchMaxChars = 60;
constexpr std::array<std::string_view, 6> kSearchHelp{
    "Type a part of the text of the appointments you look",
    "for: capitals and small letters count alike. Enter",
    "shows those that hold it; an empty text shows them all.",
    "Esc goes back to the list as it was.",
    "",
    "The editor's keys are those of the note.",
};
constexpr Place kSearchEditPlace{"Enter Find  Esc Cancel  F1 Help  F10 Quit", "Find", kSearchHelp};
// The longest part of a search that the list's title quotes.
constexpr std::size_t kTitleQuoteChars = 40;

class AppointmentList {
  public:
    explicit AppointmentList(Desk& desk) : desk_(desk), keeper_(*desk.book_keeper()) {}

    void run() {
        draw_frame();
        for (;;) {
            draw_rows();
            const std::uint16_t key =
                read_key_in_live_view(desk_.caller(), desk_.timers(), [this] { draw_rows(); });
            if (!handle(key)) return;
        }
    }

  private:
    [[nodiscard]] const std::vector<Appointment>& all() const {
        return keeper_.book().appointments();
    }

    // Each appointment at the occurrence it stands at now (a repeating one at its next, one
    // that comes no more at its last), in that order: worked out again when the book or the
    // clock's minute has changed.
    const std::vector<book::Occurrence>& standing() {
        const std::uint64_t version = keeper_.version();
        const book::Moment now = clock_now();
        if (!standing_ || version != standing_version_ || now != standing_at_) {
            standing_ = book::standing_order(keeper_.book(), now);
            standing_version_ = version;
            standing_at_ = now;
        }
        return *standing_;
    }
    // The list's lines: every appointment, or those the search found, in standing order.
    const std::vector<book::Occurrence>& lines() { return query_ ? found_lines_ : standing(); }
    // The search's appointments found again in the book as it is now.
    void find_again() {
        found_ = book::appointments_holding(keeper_.book(), *query_);
        std::vector<bool> holds(all().size(), false);
        for (const std::size_t i : found_)
            holds[i] = true;
        found_lines_.clear();
        for (const book::Occurrence& o : standing())
            if (holds[o.index]) found_lines_.push_back(o);
    }

    void draw_frame() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        video.clear(layout::kWorkArea, p.desk);
        draw_box(desk_.caller(), FrameStyle::Double, kFrame);
        std::string title =
            copied() ? " Appointments: a copy of the book (demo clock) " : " Appointments ";
        if (query_) title = " Appointments that hold \"" + quoted() + "\" ";
        video.write(kFrame.top(), 3, title, p.desk);
        video.write(kHeaderRow, kHeadingColumn, kHeading, p.heading);
    }

    // The rows, written into video memory only, so that the timer's work may call it.
    void draw_rows() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        if (query_) find_again();
        const std::size_t n = count();
        current_ = n == 0 ? 0 : std::min(current_, n - 1);
        top_ = std::min(top_, current_);
        if (current_ >= top_ + kRows) top_ = current_ - kRows + 1;
        const NameTables names = name_tables(desk_.caller());
        const auto now = clock_now();
        for (int row = kFirstRow; row <= kLastRow; ++row) {
            const std::size_t i = top_ + static_cast<std::size_t>(row - kFirstRow);
            video.fill(row, 1, 78, ' ', p.desk);
            if (i >= n) continue;
            const book::Occurrence& o = lines()[i];
            const Appointment& a = all()[o.index];
            const year_month_day on{floor<days>(o.when)};
            const unsigned w = weekday{sys_days{on}}.c_encoding();
            std::string line = " " + book::format_date(on) + "  " + names.days.substr(w * 3, 3);
            line.resize(kTimeColumn - 1, ' ');
            line += time_words(a);
            line.resize(kRepeatColumn - 1, ' ');
            line += repeat_words(a);
            line.resize(kTextColumn - 1, ' ');
            line += pc_text(book::fitted(a.text, kTextRoom));
            line.resize(78, ' ');
            // What comes no more and has gone by: a once appointment that has passed or rang,
            // a rule that has made its last.
            const bool gone = o.past(now) && !book::next_occurrence(a, now);
            video.write(row, 1, line, i == current_ ? p.selected : (gone ? p.dim : p.desk));
            if (i == current_) video.paint(row, 1, 78, p.selected);
        }
        if (n == 0 && query_) {
            video.write(kFirstRow, 2, "No appointment holds \"" + quoted() + "\".", p.desk);
            video.write(kFirstRow + 1, 2, "F finds another text; Esc shows every appointment.",
                        p.dim);
        } else if (n == 0 && keeper_.problem()) {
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
        show_count();
    }

    // Row 23: the details of the bar's appointment that its row has no room for; without any,
    // how many appointments the list shows, and where the book is.
    void show_count() {
        const std::size_t all_count = all().size();
        if (const std::string details =
                count() == 0 ? "" : detail_words(all()[book_index(current_)]);
            !details.empty() && !keeper_.problem()) {
            desk_.places().show_hint(pc_text(details));
            return;
        }
        if (query_) {
            desk_.places().show_hint(std::to_string(found_.size()) + " of " +
                                     std::to_string(all_count) +
                                     (all_count == 1 ? " appointment holds \"" : " hold \"") +
                                     quoted() + "\"; Esc shows them all");
            return;
        }
        const std::string count =
            std::to_string(all_count) + (all_count == 1 ? " appointment in " : " appointments in ");
        if (copied())
            desk_.places().show_hint(count + "a copy for the demo clock; " +
                                     pc_text(desk_.options().book_copied_from.string()) +
                                     " stays as it is");
        else
            desk_.places().show_hint(count + pc_text(keeper_.path().string()));
        if (const auto& problem = keeper_.problem()) desk_.places().show_hint(pc_text(*problem));
    }

    // How many the list shows, and the place in the book of the one on its line `i`: every
    // appointment, or those the search found.
    [[nodiscard]] std::size_t count() { return lines().size(); }
    [[nodiscard]] std::size_t book_index(std::size_t i) { return lines()[i].index; }

    // The search's text as the screen shows it, cut to fit a title.
    [[nodiscard]] std::string quoted() const {
        const std::string shown = pc_text(query_->text());
        if (shown.size() <= kTitleQuoteChars) return shown;
        return shown.substr(0, kTitleQuoteChars - 3) + "...";
    }

    [[nodiscard]] bool copied() const { return !desk_.options().book_copied_from.empty(); }

    bool refused_while_unusable() { return refuse_change_while_unusable(desk_); }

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

    // The bar on the appointment at `index` in the book, when the list shows it.
    void select_index(std::size_t index) {
        const auto& shown = lines();
        const auto at =
            std::find_if(shown.begin(), shown.end(),
                         [index](const book::Occurrence& o) { return o.index == index; });
        if (at != shown.end()) current_ = static_cast<std::size_t>(at - shown.begin());
    }

    void select(const Appointment& a) {
        const auto found = std::find(all().begin(), all().end(), a);
        if (found == all().end()) return;
        if (query_) find_again();
        select_index(static_cast<std::size_t>(found - all().begin()));
    }

    // The line editor over the list: Enter shows only the appointments that hold its text (or
    // every one for an empty text), Esc leaves the list as it was. The bar stays on the
    // appointment it was on when the list still shows it.
    void search() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        const ScreenRect box{kSearchAt,
                             {static_cast<std::uint8_t>(kSearchAt.row + 2),
                              static_cast<std::uint8_t>(kSearchAt.column + kSearchWidth - 1)}};
        const int prompt = static_cast<int>(kSearchPrompt.size());
        video.clear(box, p.dialog);
        video.paint(kSearchAt.row + 1, kSearchAt.column + 1 + prompt, kSearchWidth - 2 - prompt,
                    p.field);
        std::string text = typed_;
        std::uint16_t key = 0;
        {
            const InPlace here(desk_.places(), kSearchEditPlace);
            desk_.places().show_hint(
                "Find the appointments that hold a text: type it, then Enter.");
            FieldEditor::Field field;
            field.at = kSearchAt;
            field.width = kSearchWidth;
            field.max_length = kSearchMaxChars;
            field.title = "Find";
            field.prompt = std::string(kSearchPrompt);
            field.end_keys = {keys::kEditorEnter, keys::kEditorEsc};
            key = desk_.fields().edit(field, text);
        }
        if (key == keys::kEditorEsc) return;
        typed_ = text;
        // The appointment under the bar, kept as a flag and an index: GCC 12's optimizer
        // takes an optional's value here for possibly uninitialized.
        const bool had_bar = count() > 0;
        const std::size_t on = had_bar ? book_index(current_) : 0;
        const book::TextQuery query(platform::cp437_to_utf8(text));
        if (query.empty())
            show_all();
        else
            show_holding(query);
        current_ = 0;
        if (had_bar) select_index(on);
        draw_frame();
    }

    void show_holding(const book::TextQuery& query) {
        query_ = query;
        find_again();
        if (!searching_) searching_.emplace(desk_.places(), kSearchPlace);
    }

    void show_all() {
        query_.reset();
        found_.clear();
        found_lines_.clear();
        searching_.reset();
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
        if (count() == 0 || refused_while_unusable()) return;
        const Appointment old = all()[book_index(current_)];
        edit("Change the appointment", old,
             [this, &old](const Appointment& a) { return keeper_.replace(old, a); });
    }

    void remove() {
        if (count() == 0 || refused_while_unusable()) return;
        const BookKeeper::Hold hold(keeper_);
        const Appointment doomed = all()[book_index(current_)];
        if (desk_.dialogs().ask("Delete", " Delete this appointment (Y/N)? ") != Answer::Yes)
            return;
        if (const auto why = keeper_.remove(doomed))
            desk_.dialogs().refuse({"The appointment was not deleted:", pc_text(*why)});
    }

    // False when the person goes back.
    bool handle(std::uint16_t key) {
        const std::size_t n = count();
        const auto typed = [key](char lower) {
            const std::uint8_t ch = keys::character(key);
            return ch == lower || ch == lower - 0x20;
        };
        if (key == keys::kEsc && query_) {
            const std::size_t on = n > 0 ? book_index(current_) : 0;
            show_all();
            select_index(on);
            draw_frame();
            return true;
        }
        if (key == keys::kEsc) return false;
        if (typed('f') || keys::character(key) == '/') search();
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
    std::size_t current_ = 0;  // the bar's line among those the list shows
    std::size_t top_ = 0;
    // A search that shows only what it found: the text looked for, the places in the book of
    // the appointments that hold it (found anew with each drawing), and its keys on row 24.
    std::optional<book::TextQuery> query_;
    std::vector<std::size_t> found_;
    std::vector<book::Occurrence> found_lines_;  // the lines of those, in standing order
    std::optional<InPlace> searching_;
    std::string typed_;  // the search's text as last typed, in code page 437
    std::optional<std::vector<book::Occurrence>> standing_;
    std::uint64_t standing_version_ = 0;
    book::Moment standing_at_{};
};

}  // namespace

void run_appointments(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    AppointmentList(desk).run();
}

}  // namespace tsrdesk::shell
