// The appointment form: three fields edited with uiserv's line editor and the repeat rule
// chosen with the arrow keys, in a dialog box of the desk.
#include "desk/shell/appointments/appointment_form.h"

#include <array>

#include "desk/book/fields.h"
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

constexpr ScreenRect kBox{{6, 9}, {15, 70}};
constexpr std::uint8_t kFieldColumn = 20;
constexpr std::uint8_t kDateRow = 8, kTimeRow = 9, kRepeatRow = 10, kTextRow = 11;
constexpr int kHintRow = 13, kKeysRow = 14;
// The text takes what the popup shows, and its hint counts the characters as they are typed.
constexpr std::uint16_t kTextRoom = book::kMaxTextChars;

constexpr std::array<Repeat, 6> kRules{Repeat::Once,   Repeat::Daily,   Repeat::ExceptFriSat,
                                       Repeat::Weekly, Repeat::Monthly, Repeat::Yearly};
constexpr std::array<std::string_view, 6> kRuleWords{
    "rings once", "every day",   "every day but Friday and Saturday",
    "every week", "every month", "every year"};

enum class Field { Date, Time, Repeat, Text };

// The hints of the time and the rule; the text's counts what is typed (text_hint).
constexpr std::array<std::string_view, 2> kHints{
    "The time of day: HH:MM, 00:00 to 23:59.",
    "Space, Left or Right change the rule; or o d e w m y.",
};

constexpr std::array<std::string_view, 9> kHelp{
    "Type each field and press Enter for the next; Enter on",
    "the text saves. Tab and Shift-Tab move between fields,",
    "F2 saves from any field, Esc goes back (it asks first",
    "when you have changed something).",
    "",
    "Repeat: Space, Left and Right step through the rules,",
    "or a letter picks one: o once, d daily, e every day but",
    "Friday and Saturday, w weekly, m monthly, y yearly.",
    "The alarm rings at the minute, wherever you are.",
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
          date_(book::format_date(start.date)),
          time_(book::format_time(start.time)),
          rule_(rule_index(start.repeat)),
          text_(pc(start.text)),
          first_(snapshot()) {}

    bool run() {
        SavedArea saved(desk_.dialogs(), kBox);
        draw();
        const bool done = edit();
        saved.restore();
        return done;
    }

  private:
    struct Values {
        std::string date, time;
        std::size_t rule;
        std::string text;
        friend bool operator==(const Values&, const Values&) = default;
    };
    [[nodiscard]] Values snapshot() const { return {date_, time_, rule_, text_}; }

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
        video.write(kDateRow, 12, "Date", p.dialog);
        video.write(kTimeRow, 12, "Time", p.dialog);
        video.write(kRepeatRow, 12, "Repeat", p.dialog);
        video.write(kTextRow, 12, "Text", p.dialog);
        video.write(kKeysRow, 12, "Enter next  Shift-Tab back  F2 save  Esc cancel", p.dialog);
        show_values();
    }

    void show_values() {
        const Video& video = desk_.video();
        const Palette& p = desk_.palette();
        video.fill(kDateRow, kFieldColumn, 11, ' ', p.field);
        video.write(kDateRow, kFieldColumn, date_, p.field);
        show_weekday(date_);
        video.fill(kTimeRow, kFieldColumn, 6, ' ', p.field);
        video.write(kTimeRow, kFieldColumn, time_, p.field);
        video.fill(kRepeatRow, kFieldColumn, 16, ' ', p.field);
        video.write(kRepeatRow, kFieldColumn, book::repeat_name(kRules[rule_]), p.field);
        video.fill(kRepeatRow, kFieldColumn + 17, 33, ' ', p.dialog);
        video.write(kRepeatRow, kFieldColumn + 17, kRuleWords[rule_], p.dialog);
        video.fill(kTextRow, kFieldColumn, 37, ' ', p.field);
        video.write(kTextRow, kFieldColumn, std::string_view(text_).substr(0, kTextRoom), p.field);
    }

    // The weekday of the date as it stands in the field, blank while it is no date.
    void show_weekday(const std::string& date) const {
        desk_.video().fill(kDateRow, kFieldColumn + 12, 20, ' ', desk_.palette().dialog);
        if (const auto d = book::parse_date(utf8(date)))
            desk_.video().write(kDateRow, kFieldColumn + 12, weekday_name(*d),
                                desk_.palette().dialog);
    }

    std::string weekday_name(std::chrono::year_month_day d) const {
        const NameTables names = name_tables(desk_.caller());
        const unsigned w = std::chrono::weekday{std::chrono::sys_days{d}}.c_encoding();
        return names.days.substr(w * 3, 3);
    }

    // The date's example is today's date as the field takes it, so that it can be typed as shown.
    [[nodiscard]] std::string date_hint() const {
        return "The day as YYYY-MM-DD: today is " + book::format_date(clock_day(desk_.caller())) +
               ".";
    }

    // What the text's field holds as typed so far, against its room.
    [[nodiscard]] static std::string text_hint(std::size_t typed) {
        const std::string count = std::to_string(typed) + " of " + std::to_string(kTextRoom);
        if (typed >= kTextRoom) return "What the alarm shows: " + count + ", the text is full.";
        return "What the alarm shows: " + count + " characters so far.";
    }

    void hint(Field f) {
        if (f == Field::Date) return show_hint(date_hint());
        if (f == Field::Text) return show_hint(text_hint(text_.size()));
        show_hint(std::string(kHints[static_cast<std::size_t>(f) - 1]));
    }

    void show_hint(const std::string& text) {
        const int left = kBox.left() + 1, width = kBox.right() - kBox.left() - 1;
        desk_.video().fill(kHintRow, left, width, ' ', desk_.palette().dialog);
        desk_.video().write(kHintRow, left + 2, std::string_view(text).substr(0, width - 3),
                            desk_.palette().dialog);
    }

    // The key that left a text field.
    std::uint16_t edit_text(std::string& value, std::uint8_t row, std::uint8_t width,
                            std::uint16_t room, bool replace,
                            std::function<void(FarPtr)> on_buffer = {}) {
        FieldEditor::Field field;
        field.on_buffer = std::move(on_buffer);
        field.at = {row, kFieldColumn};
        field.width = width;
        field.max_length = room;
        field.end_keys = {keys::kEditorEnter, keys::kEditorTab,  keys::kEditorShiftTab,
                          keys::kEditorUp,    keys::kEditorDown, keys::kEditorEsc,
                          keys::kEditorF2};
        field.replace_on_first_key = replace;
        return desk_.fields().edit(field, value);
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
        return edit_text(date_, kDateRow, 11, 10, true, [&buffer](FarPtr b) { buffer = b; });
    }

    std::uint16_t edit_time() {
        const TypedOver over(desk_.caller());
        return edit_text(time_, kTimeRow, 6, 5, true);
    }

    // The text's field; its hint counts the characters as they are typed.
    std::uint16_t edit_text_field() {
        std::optional<FarPtr> buffer;
        const FieldEditor::KeySource keys(desk_.fields(), [this, &buffer] {
            if (buffer)
                show_hint(
                    text_hint(desk_.caller().memory().read_string(*buffer, kTextRoom).size()));
            return desk_.fields().read_key();
        });
        return edit_text(text_, kTextRow, 37, kTextRoom, false,
                         [&buffer](FarPtr b) { buffer = b; });
    }

    // The rule chosen with keys of its own; the key that left it, in the editor's codes.
    std::uint16_t choose_rule() {
        for (;;) {
            show_values();
            set_cursor(desk_.caller(), {kRepeatRow, kFieldColumn});
            const std::uint16_t key = read_key(desk_.caller());
            const std::uint8_t ch = keys::character(key);
            if (key == keys::kSpace || key == keys::kRight || ch == '+') {
                rule_ = (rule_ + 1) % kRules.size();
            } else if (key == keys::kLeft || ch == '-') {
                rule_ = (rule_ + kRules.size() - 1) % kRules.size();
            } else if (const auto at =
                           std::string_view("odewmy").find(static_cast<char>(ch | 0x20));
                       ch != 0 && at != std::string_view::npos) {
                rule_ = at;
            } else {
                const std::uint16_t code = keys::editor_code(key);
                for (const std::uint16_t leave :
                     {keys::kEditorEnter, keys::kEditorTab, keys::kEditorShiftTab, keys::kEditorUp,
                      keys::kEditorDown, keys::kEditorEsc, keys::kEditorF2})
                    if (code == leave) return code;
            }
        }
    }

    // Why the field's value cannot stand, if it cannot.
    [[nodiscard]] std::optional<std::string> refusal(Field f) const {
        switch (f) {
            case Field::Date:
                if (const auto d = book::parse_date(utf8(date_)); !d) return d.why();
                return std::nullopt;
            case Field::Time:
                if (const auto t = book::parse_time(utf8(time_)); !t) return t.why();
                return std::nullopt;
            case Field::Repeat:
                return std::nullopt;
            case Field::Text:
                if (const auto t = book::parse_text(utf8(text_)); !t) return t.why();
                return std::nullopt;
        }
        return std::nullopt;
    }

    bool edit() {
        Field at = Field::Date;
        for (;;) {
            hint(at);
            std::uint16_t key = 0;
            switch (at) {
                case Field::Date:
                    key = edit_date();
                    break;
                case Field::Time:
                    key = edit_time();
                    break;
                case Field::Repeat:
                    key = choose_rule();
                    break;
                case Field::Text:
                    key = edit_text_field();
                    break;
            }
            show_values();
            if (key == keys::kEditorEsc) {
                if (snapshot() == first_ ||
                    desk_.dialogs().ask("Unsaved", " Drop the changes (Y/N)? ") == Answer::Yes)
                    return false;
                continue;
            }
            const bool back = key == keys::kEditorShiftTab || key == keys::kEditorUp;
            if (back) {
                if (at != Field::Date) at = static_cast<Field>(static_cast<int>(at) - 1);
                continue;
            }
            if (const auto why = refusal(at)) {
                desk_.dialogs().refuse({pc_text(*why)});
                continue;
            }
            const bool save =
                key == keys::kEditorF2 || (key == keys::kEditorEnter && at == Field::Text);
            if (!save) {
                if (at != Field::Text) at = static_cast<Field>(static_cast<int>(at) + 1);
                continue;
            }
            if (try_save(at)) return true;
        }
    }

    // Every field checked, then the book asked; false with the refusal shown (and `at` on the
    // field at fault).
    bool try_save(Field& at) {
        for (const Field f : {Field::Date, Field::Time, Field::Repeat, Field::Text}) {
            if (const auto why = refusal(f)) {
                at = f;
                desk_.dialogs().refuse({pc_text(*why)});
                return false;
            }
        }
        const book::Appointment a{*book::parse_date(utf8(date_)), *book::parse_time(utf8(time_)),
                                  kRules[rule_], *book::parse_text(utf8(text_))};
        if (const auto why = save_(a)) {
            desk_.dialogs().refuse({"The appointment was not saved:", pc_text(*why)});
            return false;
        }
        return true;
    }

    Desk& desk_;
    std::string_view title_;
    const SaveAppointment& save_;
    std::string date_, time_;
    std::size_t rule_;
    std::string text_;
    Values first_;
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
