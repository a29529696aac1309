// The appointment form: its fields edited with uiserv's line editor, the repeat rule and
// all-day chosen with keys of their own, in a dialog box of the desk. The first four fields are
// all most appointments need (Enter on the text saves); the details a calendar holds follow
// below them.
#include "desk/shell/appointments/appointment_form.h"

#include <array>

#include "desk/book/appointment.h"
#include "desk/book/fields.h"
#include "desk/shell/appointments/appointment_entry.h"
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
#include "desk/shell/screen/video.h"
#include "platform/cp437.h"

namespace tsrdesk::shell {

namespace {

using book::Repeat;
using Field = EntryField;

constexpr std::uint8_t kBoxRight = 75;
constexpr ScreenRect kBox{{2, 4}, {21, kBoxRight}};
constexpr std::uint8_t kLabelColumn = 6, kFieldColumn = 16;
// The text's field, and the rows below it that show what does not fit its window.
constexpr std::uint8_t kTextWidth = 58;
constexpr int kTextRows = 3;
constexpr int kDetailsRow = 11;
constexpr int kHintRow = 19, kKeysRow = 20;
constexpr std::uint16_t kTextRoom = book::kMaxTextChars;
static_assert(kTextWidth * (1 + kTextRows) >= kTextRoom, "the whole text shows in the form");
static_assert(kFieldColumn + kTextWidth < kBoxRight, "the text's field fits inside the box");
// A hint fits the box's row from the labels' column on.
constexpr std::size_t kHintRoom = kBoxRight - kLabelColumn - 1;

struct FieldPlace {
    std::uint8_t row;
    std::string_view label;
    std::uint8_t width;     // of the field on the screen (0: chosen with keys)
    std::uint16_t room;     // characters it takes
    std::string_view hint;  // for the fields whose hint is fixed
};
constexpr std::array<FieldPlace, kEntryFields> kPlaces{{
    {4, "Date", 11, 10, ""},
    {5, "Time", 6, 5, "The time of day: HH:MM, 00:00 to 23:59."},
    {6, "Repeat", 0, 0, "Space, Left or Right change the rule; or o d e w m y."},
    {7, "Text", kTextWidth, kTextRoom, ""},
    {12, "All day", 0, 0, "Space or Y/N: all day has no time and rings only with a reminder."},
    {13, "Ends", 12, 11, ""},
    {14, "Weekdays", 21, 20, "The days of a weekly rule: mo,tu,we,th,fr,sa,su; empty: the date's."},
    {15, "Times", 6, 6, "How many times it comes, or empty for no end."},
    {16, "Until", 11, 10, "The last day it may come (YYYY-MM-DD), or empty for no end."},
    {17, "Left out", kTextWidth, 120, "Days it leaves out: YYYY-MM-DD,YYYY-MM-DD..."},
    {18, "Reminder", 8, 7, "How long before the start it rings: 10m, 1h, 1d (-9h: after)."},
}};

constexpr std::array<Repeat, 6> kRules{Repeat::Once,   Repeat::Daily,   Repeat::ExceptFriSat,
                                       Repeat::Weekly, Repeat::Monthly, Repeat::Yearly};
constexpr std::array<std::string_view, 6> kRuleWords{
    "rings once", "every day",   "every day but Friday and Saturday",
    "every week", "every month", "every year"};

constexpr std::array<std::string_view, 15> kHelp{
    "Type each field and press Enter for the next; Enter on",
    "the text saves. Tab, Down, Shift-Tab and Up move between",
    "the fields, also to the details below the text; F2 saves",
    "from any field, Esc goes back (it asks first when you",
    "have changed something).",
    "",
    "Repeat: Space, Left and Right step through the rules,",
    "or a letter picks one: o once, d daily, e every day but",
    "Friday and Saturday, w weekly, m monthly, y yearly.",
    "All day: Space, Y or N; it rings only with a reminder",
    "(-9h rings at 09:00 on its day). Ends: a time (HH:MM),",
    "a length (+1h30m), or the last day of an all-day one.",
    "Weekdays, times, until and left-out days shape a rule;",
    "the reminder rings that long before the start and says",
    "when it starts. Alarms ring wherever you are.",
};
// Shift-Tab stands last but for the quit key: the row leaves it out first when it is short,
// and the form's own key line names it.
constexpr Place kPlace{"Enter Next  F2 Save  Esc Cancel  F1 Help  Shift-Tab Back  F10 Quit",
                       "Appointment", kHelp};

std::string utf8(const std::string& pc) {
    return platform::cp437_to_utf8(pc);
}
std::string pc(const std::string& utf8_text) {
    return platform::utf8_to_cp437(utf8_text).value_or(std::string());
}

Field next(Field f) {
    return static_cast<Field>(static_cast<std::size_t>(f) + 1);
}
Field previous(Field f) {
    return static_cast<Field>(static_cast<std::size_t>(f) - 1);
}
constexpr Field kLastField = Field::Reminder;

const FieldPlace& place_of(Field f) {
    return kPlaces[static_cast<std::size_t>(f)];
}

// The date and the time are typed over: a field of fixed form is always full, and in insert
// it would take no character. The person's Insert state comes back when the field is left.
class TypedOver {
  public:
    explicit TypedOver(const Caller& caller) : caller_(caller), was_(insert_state(caller)) {
        set_insert_state(caller, false);
    }
    ~TypedOver() { set_insert_state(caller_, was_); }
    TypedOver(const TypedOver&) = delete;
    TypedOver& operator=(const TypedOver&) = delete;

  private:
    const Caller& caller_;
    bool was_;
};

class Form {
  public:
    Form(Desk& desk, std::string_view title, const book::Appointment& start,
         const SaveAppointment& save)
        : desk_(desk),
          title_(title),
          save_(save),
          start_(start),
          entry_(shown(entry_of(start))),
          first_(entry_) {}

    bool run() {
        SavedArea saved(desk_.dialogs(), kBox);
        draw();
        const bool done = edit();
        saved.restore();
        return done;
    }

  private:
    // The entry with its texts in the PC's code page, as the fields hold them.
    static AppointmentEntry shown(AppointmentEntry e) {
        for (std::string* text : {&e.date, &e.time, &e.text, &e.ends, &e.weekdays, &e.times,
                                  &e.until, &e.left_out, &e.reminder})
            *text = pc(*text);
        return e;
    }
    // The entry as the book reads it, in UTF-8.
    [[nodiscard]] AppointmentEntry typed() const {
        AppointmentEntry e = entry_;
        for (std::string* text : {&e.date, &e.time, &e.text, &e.ends, &e.weekdays, &e.times,
                                  &e.until, &e.left_out, &e.reminder})
            *text = utf8(*text);
        return e;
    }

    std::string* text_of(Field f) {
        switch (f) {
            case Field::Date:
                return &entry_.date;
            case Field::Time:
                return &entry_.time;
            case Field::Text:
                return &entry_.text;
            case Field::Ends:
                return &entry_.ends;
            case Field::Weekdays:
                return &entry_.weekdays;
            case Field::Times:
                return &entry_.times;
            case Field::Until:
                return &entry_.until;
            case Field::LeftOut:
                return &entry_.left_out;
            case Field::Reminder:
                return &entry_.reminder;
            default:
                return nullptr;
        }
    }

    static std::size_t rule_index(Repeat r) {
        for (std::size_t i = 0; i < kRules.size(); ++i)
            if (kRules[i] == r) return i;
        return 0;
    }

    void draw() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        video.clear(kBox, p.dialog);
        draw_box(desk_.caller(), FrameStyle::Double, kBox);
        const std::string heading = " " + std::string(title_) + " ";
        video.write(kBox.top(), 40 - static_cast<int>(heading.size()) / 2, heading, p.dialog);
        video.write(kDetailsRow, kLabelColumn, "Details: Tab or Down from the text", p.dialog);
        video.write(kKeysRow, kLabelColumn, "Enter next  Tab details  F2 save  Esc cancel",
                    p.dialog);
        show_values();
    }

    // What the form shows of the text: its window, and below it the rest, a row at a time.
    void show_text(const std::string& text) const {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        video.fill(place_of(Field::Text).row, kFieldColumn, kTextWidth, ' ', p.field);
        video.write(place_of(Field::Text).row, kFieldColumn,
                    std::string_view(text).substr(0, kTextWidth), p.field);
        show_text_rest(text);
    }
    // The rows under the text's field: what of the text its window has no room for.
    void show_text_rest(const std::string& text) const {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        for (int r = 0; r < kTextRows; ++r) {
            const int row = place_of(Field::Text).row + 1 + r;
            video.fill(row, kFieldColumn, kTextWidth, ' ', p.dialog);
            const std::size_t from = static_cast<std::size_t>(r + 1) * kTextWidth;
            if (from < text.size())
                video.write(row, kFieldColumn, std::string_view(text).substr(from, kTextWidth),
                            p.dialog);
        }
    }

    void show_values() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        for (std::size_t i = 0; i < kEntryFields; ++i) {
            const auto f = static_cast<Field>(i);
            const FieldPlace& place = kPlaces[i];
            const bool on = applies(entry_, f);
            video.write(place.row, kLabelColumn, place.label, on ? p.dialog : p.dialog_dim);
            if (f == Field::Text) {
                show_text(entry_.text);
                continue;
            }
            video.fill(place.row, kFieldColumn, kBox.right() - kFieldColumn, ' ', p.dialog);
            if (f == Field::Repeat) {
                video.fill(place.row, kFieldColumn, 16, ' ', p.field);
                video.write(place.row, kFieldColumn, book::repeat_name(entry_.repeat), p.field);
                video.write(place.row, kFieldColumn + 17, kRuleWords[rule_index(entry_.repeat)],
                            p.dialog);
            } else if (f == Field::AllDay) {
                video.fill(place.row, kFieldColumn, 4, ' ', p.field);
                video.write(place.row, kFieldColumn, entry_.all_day ? "yes" : "no", p.field);
            } else if (!on) {
                video.write(place.row, kFieldColumn, not_applied(f), p.dialog_dim);
            } else {
                video.fill(place.row, kFieldColumn, place.width, ' ', p.field);
                video.write(place.row, kFieldColumn,
                            std::string_view(*text_of(f)).substr(0, place.width), p.field);
                video.write(place.row, kFieldColumn + place.width + 1, note(f), p.dialog);
            }
        }
        show_weekday(entry_.date);
    }

    // What stands in a field that the rule leaves no room for.
    std::string_view not_applied(Field f) const {
        if (f == Field::Time) return "all day";
        if (f == Field::Weekdays) return "(a weekly rule's)";
        return "(a repeating rule's)";
    }

    // What the form says beside a field of what its value means.
    std::string note(Field f) const {
        if (f == Field::Ends) return entry_.all_day ? "its last day" : "a time, or +1h30m";
        // The same whatever the field holds, which may change as it is typed.
        if (f == Field::Reminder) return "before the start (empty: none)";
        return {};
    }

    // The weekday of the date as it stands in the field, blank while it is no date.
    void show_weekday(const std::string& date) const {
        desk_.video().fill(place_of(Field::Date).row, kFieldColumn + 12, 20, ' ',
                           desk_.palette().dialog);
        if (const auto d = book::parse_date(utf8(date)))
            desk_.video().write(place_of(Field::Date).row, kFieldColumn + 12, weekday_name(*d),
                                desk_.palette().dialog);
    }

    std::string weekday_name(std::chrono::year_month_day d) const {
        const NameTables names = name_tables(desk_.caller());
        const unsigned w = std::chrono::weekday{std::chrono::sys_days{d}}.c_encoding();
        return names.days.substr(w * 3, 3);
    }

    // What the text's field holds as typed so far, against the book's room and the popup's.
    [[nodiscard]] static std::string text_hint(std::size_t typed) {
        const std::string count = std::to_string(typed) + " of " + std::to_string(kTextRoom);
        if (typed >= kTextRoom) return "The text: " + count + ", it is full.";
        return "The text: " + count + " characters; the alarm shows the first " +
               std::to_string(book::kPopupTextChars) + ".";
    }

    [[nodiscard]] std::string hint(Field f) const {
        switch (f) {
            case Field::Date:
                // Today's date as the field takes it, so that it can be typed as shown.
                return "The day as YYYY-MM-DD: today is " +
                       book::format_date(clock_day(desk_.caller())) + ".";
            case Field::Text:
                return text_hint(entry_.text.size());
            case Field::Ends:
                return entry_.all_day
                           ? "Its last day as YYYY-MM-DD, or empty for one day."
                           : "When it ends: HH:MM, or a length as +1h30m; empty: no end.";
            default:
                return std::string(place_of(f).hint);
        }
    }

    void show_hint(const std::string& text) const {
        const int left = kBox.left() + 1, width = kBox.right() - kBox.left() - 1;
        desk_.video().fill(kHintRow, left, width, ' ', desk_.palette().dialog);
        desk_.video().write(kHintRow, kLabelColumn, std::string_view(text).substr(0, kHintRoom),
                            desk_.palette().dialog);
    }

    // The key that left a text field.
    std::uint16_t edit_text(Field f, std::function<void(FarPtr)> on_buffer = {}) {
        const FieldPlace& place = place_of(f);
        FieldEditor::Field field;
        field.on_buffer = std::move(on_buffer);
        field.at = {place.row, kFieldColumn};
        field.width = place.width;
        field.max_length = place.room;
        field.end_keys = {keys::kEditorEnter, keys::kEditorTab,  keys::kEditorShiftTab,
                          keys::kEditorUp,    keys::kEditorDown, keys::kEditorEsc,
                          keys::kEditorF2};
        field.replace_on_first_key = f == Field::Date || f == Field::Time;
        return desk_.fields().edit(field, *text_of(f));
    }

    // The date's field; its weekday follows each key typed (the editor asks for the next key
    // once the buffer holds what the last one made).
    std::uint16_t edit_date() {
        std::optional<FarPtr> buffer;
        const FieldEditor::KeySource keys(desk_.fields(), [this, &buffer] {
            if (buffer) show_weekday(desk_.caller().memory().read_string(*buffer, 10));
            return desk_.fields().read_key();
        });
        const TypedOver over(desk_.caller());
        return edit_text(Field::Date, [&buffer](FarPtr b) { buffer = b; });
    }

    // The text's field; its hint counts the characters and the rows below show the rest as
    // they are typed.
    std::uint16_t edit_text_field() {
        std::optional<FarPtr> buffer;
        const FieldEditor::KeySource keys(desk_.fields(), [this, &buffer] {
            if (buffer) {
                const std::string typed = desk_.caller().memory().read_string(*buffer, kTextRoom);
                show_hint(text_hint(typed.size()));
                show_text_rest(typed);
            }
            return desk_.fields().read_key();
        });
        return edit_text(Field::Text, [&buffer](FarPtr b) { buffer = b; });
    }

    // A field chosen with keys of its own (the rule, all-day); the key that left it, in the
    // editor's codes.
    std::uint16_t choose(Field f) {
        for (;;) {
            show_values();
            show_hint(hint(f));
            set_cursor(desk_.caller(), {place_of(f).row, kFieldColumn});
            const std::uint16_t key = read_key(desk_.caller());
            const std::uint8_t ch = keys::character(key);
            const bool forward = key == keys::kSpace || key == keys::kRight || ch == '+';
            const bool backward = key == keys::kLeft || ch == '-';
            if (f == Field::Repeat && (forward || backward)) {
                const std::size_t i = rule_index(entry_.repeat);
                entry_.repeat = kRules[(i + (forward ? 1 : kRules.size() - 1)) % kRules.size()];
            } else if (f == Field::Repeat && ch != 0 &&
                       std::string_view("odewmy").find(static_cast<char>(ch | 0x20)) !=
                           std::string_view::npos) {
                entry_.repeat =
                    kRules[std::string_view("odewmy").find(static_cast<char>(ch | 0x20))];
            } else if (f == Field::AllDay && (forward || backward)) {
                entry_.all_day = !entry_.all_day;
            } else if (f == Field::AllDay && (ch | 0x20) == 'y') {
                entry_.all_day = true;
            } else if (f == Field::AllDay && (ch | 0x20) == 'n') {
                entry_.all_day = false;
            } else {
                const std::uint16_t code = keys::editor_code(key);
                for (const std::uint16_t leave :
                     {keys::kEditorEnter, keys::kEditorTab, keys::kEditorShiftTab, keys::kEditorUp,
                      keys::kEditorDown, keys::kEditorEsc, keys::kEditorF2})
                    if (code == leave) return code;
            }
        }
    }

    std::uint16_t edit_field(Field f) {
        show_hint(hint(f));
        switch (f) {
            case Field::Date:
                return edit_date();
            case Field::Time: {
                const TypedOver over(desk_.caller());
                return edit_text(f);
            }
            case Field::Repeat:
            case Field::AllDay:
                return choose(f);
            case Field::Text:
                return edit_text_field();
            default:
                return edit_text(f);
        }
    }

    // The field after (or before) `f` that applies; `f` itself at either end.
    [[nodiscard]] Field step(Field f, bool forward) const {
        for (Field g = f; forward ? g != kLastField : g != Field::Date;) {
            g = forward ? next(g) : previous(g);
            if (applies(entry_, g)) return g;
        }
        return f;
    }

    bool edit() {
        Field at = Field::Date;
        for (;;) {
            const std::uint16_t key = edit_field(at);
            show_values();
            if (key == keys::kEditorEsc) {
                if (entry_ == first_ ||
                    desk_.dialogs().ask("Unsaved", " Drop the changes (Y/N)? ") == Answer::Yes)
                    return false;
                continue;
            }
            if (key == keys::kEditorShiftTab || key == keys::kEditorUp) {
                at = step(at, false);
                continue;
            }
            if (const auto why = field_refusal(typed(), at)) {
                desk_.dialogs().refuse({pc_text(*why)});
                continue;
            }
            const bool save = key == keys::kEditorF2 || (key == keys::kEditorEnter &&
                                                         (at == Field::Text || at == kLastField));
            if (!save) {
                at = step(at, true);
                continue;
            }
            if (try_save(at)) return true;
        }
    }

    // Every field checked, then the book asked; false with the refusal shown (and `at` on the
    // field at fault).
    bool try_save(Field& at) {
        const AppointmentEntry e = typed();
        for (std::size_t i = 0; i < kEntryFields; ++i)
            if (const auto why = field_refusal(e, static_cast<Field>(i))) {
                at = static_cast<Field>(i);
                desk_.dialogs().refuse({pc_text(*why)});
                return false;
            }
        const auto a = appointment_of(e, start_);
        if (!a) {
            desk_.dialogs().refuse({"The appointment was not saved:", pc_text(a.why())});
            return false;
        }
        if (const auto why = save_(*a)) {
            desk_.dialogs().refuse({"The appointment was not saved:", pc_text(*why)});
            return false;
        }
        return true;
    }

    Desk& desk_;
    std::string_view title_;
    const SaveAppointment& save_;
    book::Appointment start_;
    AppointmentEntry entry_;  // its texts in the PC's code page
    AppointmentEntry first_;
};

}  // namespace

bool refuse_change_while_unusable(Desk& desk) {
    const auto& problem = desk.book_keeper()->problem();
    if (!problem) return false;
    desk.dialogs().refuse({"The appointment book cannot be used now:", pc_text(*problem),
                           "Mend the file; the desk leaves it as it is."});
    return true;
}

bool run_appointment_form(Desk& desk, std::string_view title, const book::Appointment& start,
                          const SaveAppointment& save) {
    const InPlace here(desk.places(), kPlace);
    return Form(desk, title, start, save).run();
}

}  // namespace tsrdesk::shell
