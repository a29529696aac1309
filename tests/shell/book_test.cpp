// The appointment book in the desk: added through the form, ringing at its minute wherever the
// person is, the book and its file following the popup, refusals with their reasons, changes,
// deletions, and a book another program changes while the desk runs.
#include <gtest/gtest.h>

#include <optional>

#include "desk/book/book_error.h"
#include "desk/book/book_file.h"
#include "desk/shell/screen/pc_text.h"
#include "desk_fixture.h"
#include "support/fifo_guard.h"
#include "support/file_bytes.h"

namespace tsrdesk::shell {
namespace {

using namespace std::chrono_literals;
using support::Picture;
using support::shows;
using support::shows_attributes;
using support::whole_rows;
using testing::DeskMachine;
using testing::has;
using testing::kColours;
using testing::shows_popup;

// The appointment form's box on the book's screen.
constexpr support::Region kFormBox{2, 4, 20, 72};

// A row inside the form's box.
std::string form_row(const std::string& text) {
    return "║ " + text + std::string(69 - support::cells_in(text), ' ') + "║";
}
std::string form_field(const std::string& label, const std::string& value) {
    return form_row(label + std::string(10 - label.size(), ' ') + value);
}

// The details of an appointment that rings once, as a new one has them.
const Picture kOnceDetails = {
    form_field("All day", "no"),
    form_field("Ends", "             a time, or +1h30m"),
    form_field("Weekdays", "(a weekly rule's)"),
    form_field("Times", "(a repeating rule's)"),
    form_field("Until", "(a repeating rule's)"),
    form_field("Left out", "(a repeating rule's)"),
    form_field("Reminder", "         before the start (empty: none)"),
};

// The appointment form as its box shows it, with the fields and the hint given; `more` holds
// the rows that show what of the text its field has no room for.
Picture form(const std::string& date, const std::string& time, const std::string& repeat,
             const std::string& text, const std::string& hint,
             const std::string& title = "New appointment", const Picture& details = kOnceDetails,
             const Picture& more = {"", "", ""}) {
    const std::string heading = " " + title + " ";
    const std::size_t at = 40 - heading.size() / 2 - 5;  // the title's place after the corner
    std::string top = "╔";
    for (std::size_t i = 0; i < at; ++i)
        top += "═";
    top += heading;
    for (std::size_t i = at + heading.size(); i < 70; ++i)
        top += "═";
    top += "╗";
    Picture rows{top,
                 form_row(""),
                 form_field("Date", date),
                 form_field("Time", time),
                 form_field("Repeat", repeat),
                 form_field("Text", text)};
    for (const std::string& line : more)
        rows.push_back(form_field("", line));
    rows.push_back(form_row("Details: Tab or Down from the text"));
    rows.insert(rows.end(), details.begin(), details.end());
    rows.push_back(form_row(hint));
    rows.push_back(form_row("Enter next  Tab details  F2 save  Esc cancel"));
    std::string bottom = "╚";
    for (int i = 0; i < 70; ++i)
        bottom += "═";
    rows.push_back(bottom + "╝");
    return rows;
}

constexpr const char* kHeader = "# tsrdesk appointments 1\n";

using support::write_file;

// The clock starts at 1991-06-03 09:00:00, a Monday.
TEST(DeskBook, AddedAppointmentRingsAtItsMinuteAndTheBookFollowsThePopup) {
    DeskMachine desk;
    std::string file_after_add;
    const auto added = desk.step("a<Ins><Enter>09:01<Enter>d<Enter>Standup with the team<Enter>");
    desk.then(added, [&] { file_after_add = desk.file(desk.options.book_file); });
    const auto menu = desk.step("<Esc>");
    const auto ringing = desk.step("", 55s);  // 09:01:05
    std::size_t alarm_tones = 0;
    desk.then(ringing, [&] {
        for (const auto& tone : desk.machine.speaker().tones())
            if (tone.divisor == 0x0140) ++alarm_tones;
    });
    const auto stopped = desk.step("<Esc>");  // stops the sound
    const auto closed = desk.step("<Esc>");   // closes the popup
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);

    EXPECT_EQ(file_after_add,
              std::string(kHeader) + "1991-06-03 09:01 daily Standup with the team\n");
    EXPECT_TRUE(shows(
        desk.shot(added), whole_rows(1, 4),
        {"╔══ Appointments ══════════════════════════════════════════════════════════════╗",
         "║ Date        Day  Time         Repeat          Text                           ║",
         "║ 1991-06-03  Mon  09:01        daily           Standup with the team          ║",
         "║                                                                              ║"},
        {"d", "ddyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyd",
         "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd", "d"},
        kColours))
        << "the text stands under its heading, the bar on the new appointment";
    EXPECT_TRUE(shows(
        desk.shot(menu), whole_rows(2, 4),
        {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
         " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
         " ║ View month   ║ │   09:01  Standup with the team                      daily  │",
         " ║ Note         ║ │ Tue 04 Jun 1991                                            │"}));

    const Picture popup = {
        "╔ 91/06/03 09:01 Desk 01 ╗ ────────────────────────────────────────────────────┐",
        "║ Standup with the team  ║ Mon 03 Jun 1991                                     │",
        "╚════════════════════════╝1  Standup with the team                      daily  │"};
    EXPECT_TRUE(shows(desk.shot(ringing), whole_rows(2, 3), popup));
    EXPECT_TRUE(shows_popup(desk.shot(ringing), "91/06/03 09:01 Desk 01", "Standup with the team"))
        << "the popup in the alarm colours";
    EXPECT_GT(alarm_tones, 0u);
    EXPECT_TRUE(shows(desk.shot(stopped), whole_rows(2, 3), popup)) << "Esc stopped only the sound";
    EXPECT_TRUE(shows_popup(desk.shot(stopped), "91/06/03 09:01 Desk 01", "Standup with the team"));

    EXPECT_TRUE(
        shows(desk.shot(closed), whole_rows(2, 4),
              {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
               " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
               " ║ View month   ║ │   09:01  Standup with the team                      daily  │",
               " ║ Note         ║ │ Tue 04 Jun 1991                                            │"},
              {"d", "ddrrrrrrrrrrrrrrdddyyyyyyyyyyyyyyyyyyyyyyyd",
               "dddddddddddddddddddhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhddd",
               "dddddddddddddddddddyyyyyyyyyyyyyyyyd"},
              kColours))
        << "the desk's colours are back; what rang today stays in the Today panel, dimmed";
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n"
              "1991-06-03 09:01 daily;rang=1991-06-03 Standup with the team\n")
        << "the book marks the day that rang; the rule rings it again tomorrow";
}

// The second of one minute rings from the desk's own work once the first has gone, in the same
// colours and with the same keys row; the desk's row comes back after it.
TEST(DeskBook, AppointmentsOfOneMinuteEachRingInTurnInTheAlarmColours) {
    DeskMachine desk;
    desk.options.quiet = true;  // one Esc closes a popup
    write_file(
        desk.options.book_file,
        std::string(kHeader) + "1991-06-03 09:01 once First\n1991-06-03 09:01 once Second\n");
    const auto first = desk.step("");             // seen at 09:01:02
    const auto second = desk.step("<Esc>", 61s);  // seen at 09:01:04
    const auto closed = desk.step("<Esc>");       // seen at 09:01:06
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    for (const auto& [step, text] : {std::pair{first, "First"}, std::pair{second, "Second"}}) {
        EXPECT_TRUE(shows_popup(desk.shot(step), "91/06/03 09:01 Desk 01", text)) << text;
        EXPECT_TRUE(shows(
            desk.shot(step), whole_rows(24),
            {" Esc Close the alarm (other keys are ignored)                    ^N Num ^K Caps"}))
            << text;
    }
    EXPECT_TRUE(shows(
        desk.shot(closed), whole_rows(1, 5),
        {"", " ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
         " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
         " ║ View month   ║ │   09:01  First                                             │",
         " ║ Note         ║ │   09:01  Second                                            │"},
        {"d", "d", "ddrrrrrrrrrrrrrrdddyyyyyyyyyyyyyyyyyyyyyyyd",
         "dddddddddddddddddddhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhddd",
         "dddddddddddddddddddhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhddd"},
        kColours))
        << "no popup, the desk's colours are back, and what rang stays in the panel dimmed";
    EXPECT_TRUE(shows(desk.shot(closed), whole_rows(24), {testing::kMainScreen[24]}));
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n1991-06-03 09:01 once;rang=1991-06-03 First\n"
              "1991-06-03 09:01 once;rang=1991-06-03 Second\n")
        << "each stays in the book as past";
}

TEST(DeskBook, RingsWhileThePersonIsInsideADialog) {
    DeskMachine desk;
    write_file(desk.options.book_file, std::string(kHeader) + "1991-06-03 09:01 once Call Bob\n");
    const auto in_note = desk.step("nhalf a sentence");
    const auto ringing = desk.step("");
    desk.step("<Esc>", 58s);  // 09:01:04: stops the sound
    const auto back = desk.step("<Esc>");
    desk.step(" and the rest<Enter><F10>y");
    ASSERT_EQ(desk.run(), 0);
    const Picture note = {
        "", " ╔═══════════════════════════════════ Note ═══════════════════════════════════╗",
        " ║> half a sentence                                                           ║",
        " ╚════════════════════════════════════════════════════════════════════════════╝", ""};
    EXPECT_TRUE(shows(desk.shot(in_note), whole_rows(2, 5), note));
    EXPECT_TRUE(shows_popup(desk.shot(ringing), "91/06/03 09:01 Desk 01", "Call Bob"));
    EXPECT_TRUE(shows(desk.shot(back), whole_rows(2, 5), note)) << "the popup gave the editor back";
    EXPECT_EQ(desk.file(desk.options.note_file), "half a sentence and the rest\n");
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n1991-06-03 09:01 once;rang=1991-06-03 Call Bob\n")
        << "the once appointment stays as past";
}

struct Refusal {
    const char* keys;
    int top;         // the row of the refusal's box
    Picture reason;  // its first three rows
};

// Each field is checked as it is left, and the whole appointment when it is saved; the form
// stays open with the reason, and nothing is written.
TEST(DeskBook, TheFormRefusesWhatTheBookCannotHoldWithTheReason) {
    const Picture form_top = form("", "", "", "", "");
    for (
        const Refusal& r : {
            Refusal{
                "1991-02-30<Enter>",
                8,
                {"║   ║         ╔══════════════════════════════════════════════════╗         ║   ║",
                 "║   ║         ║ bad date \"1991-02-30\": February 1991 has 28 days ║         ║   "
                 "║",
                 "║   ║         ╚══════════════════════════════════════════════════╝         ║   "
                 "║"}},
            Refusal{
                "<Enter>25:00<Enter>",
                8,
                {"║   ║             ╔══════════════════════════════════════════╗             ║   ║",
                 "║   ║             ║ bad time \"25:00\": hours go from 00 to 23 ║             ║   "
                 "║",
                 "║   ║             ╚══════════════════════════════════════════╝             ║   "
                 "║"}},
            Refusal{
                "<Enter><Enter><Enter><Enter>",
                8,
                {"║   ║                        ╔═══════════════════╗                         ║   ║",
                 "║   ║                        ║ the text is empty ║                         ║   ║",
                 "║   ║                        ╚═══════════════════╝                         ║   "
                 "║"}},
            Refusal{
                "<Enter><Enter><Enter>   <Enter>",
                8,
                {"║   ║╔════════════════════════════════════════════════════════════════════╗║   ║",
                 "║   ║║ the text is only blanks; give the words that the popup should show ║║   ║",
                 "║   ║╚════════════════════════════════════════════════════════════════════╝║   "
                 "║"}},
            // The details below the text: Tab goes on from it.
            Refusal{
                "<Enter><Enter><Enter>Gym<Tab><Tab>25:99<Enter>",
                8,
                {"║ ╔══════════════════════════════════════════════════════════════════════════╗ ║",
                 "║ ║ bad time \"25:99\": hours go from 00 to 23; or give a length after a +, as ║ "
                 "║",
                 "║ ║ +1h30m                                                                   ║ "
                 "║"}},
            Refusal{
                "<Enter><Enter>w<Enter>Gym<Tab><Tab><Tab>tu,xx<Enter>",
                8,
                {"║   ║     ╔═════════════════════════════════════════════════════════╗      ║   ║",
                 "║   ║     ║ bad weekday \"xx\": give the days as mo,tu,we,th,fr,sa,su ║      ║   "
                 "║",
                 "║   ║     ╚═════════════════════════════════════════════════════════╝      ║   "
                 "║"}},
            // What only the whole appointment shows, when it is saved.
            Refusal{
                "<Enter><Enter>w<Enter>Gym<Tab><Tab><Tab><Tab><Tab>1991-05-01<F2>",
                8,
                {"║   ║  ╔════════════════════════════════════════════════════════════════╗  ║   ║",
                 "║   ║  ║ The appointment was not saved:                                 ║  ║   ║",
                 "║   ║  ║ the rule ends (until=1991-05-01) before it begins (1991-06-03) ║  ║   "
                 "║"}},
            Refusal{
                "<Enter><Enter><Enter>Gym<Tab><Tab><Tab>29d<Enter>",
                10,
                {"║ ╔══════════════════════════════════════════════════════════════════════════╗ ║",
                 "║ ║ The appointment was not saved:                                           ║ ║",
                 "║ ║ bad reminder 29d: it rings from 28 days before the start to 23h59m after ║ "
                 "║"}},
        }) {
        SCOPED_TRACE(r.keys);
        DeskMachine desk;
        desk.step("a<Ins>");
        const auto refused = desk.step(r.keys);
        const auto kept = desk.step("<Esc>");
        desk.step("<Esc>y<Esc><F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(shows(desk.shot(refused), whole_rows(r.top, 3), r.reason));
        EXPECT_TRUE(
            shows(desk.shot(kept), {2, 4, 2, 72}, Picture(form_top.begin(), form_top.begin() + 2)))
            << "the form stays open";
        EXPECT_FALSE(std::filesystem::exists(desk.options.book_file));
    }
}

// The text's field takes what the book holds, shows what its window has no room for on the rows
// below it, and its hint counts as the person types; the list and the popup show what fits.
TEST(DeskBook, TheTextFieldTakesWhatTheBookHoldsAndShowsItAll) {
    DeskMachine desk;
    desk.options.quiet = true;  // one Esc closes the popup
    std::string words;
    while (words.size() < 210)
        words += "Bring the forms, ";
    // The editor takes the keys one after another: each step's are all in before the next.
    const auto typing = desk.step("a<Ins><Enter>09:05<Enter><Enter>" + words.substr(0, 70));
    const auto full = desk.step(words.substr(70), 10s);
    const auto listed = desk.step("<Enter>", 10s);
    std::string saved;
    desk.then(listed, [&] { saved = desk.file(desk.options.book_file); });
    desk.step("");
    const auto ringing = desk.step("", 5min);
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(
        shows(desk.shot(typing), kFormBox,
              form("1991-06-03  Mon", "09:05", "once             rings once", words.substr(13, 57),
                   "The text: 70 of 200 characters; the alarm shows the first 36.",
                   "New appointment", kOnceDetails, {words.substr(58, 12), "", ""})))
        << "the window ends at the cursor; the rows below show what lies beyond it";
    EXPECT_TRUE(
        shows(desk.shot(full), {7, 4, 4, 72},
              {form_field("Text", words.substr(143, 57)), form_field("", words.substr(58, 58)),
               form_field("", words.substr(116, 58)), form_field("", words.substr(174, 26))}));
    EXPECT_TRUE(has(desk.screen(full), "The text: 200 of 200, it is full."));
    EXPECT_EQ(saved,
              "# tsrdesk appointments 2\n1991-06-03 09:05 once " + words.substr(0, 200) + "\n")
        << "the 201st character was not taken";
    EXPECT_TRUE(shows(
        desk.shot(listed), whole_rows(3),
        {"║ 1991-06-03  Mon  09:05        once            Bring the forms, Bring the f...║"}));
    EXPECT_TRUE(shows(
        desk.shot(ringing), {2, 0, 3, 40},
        {"╔═══════ 91/06/03 09:05 Desk 01 ═══════╗", "║ Bring the forms, Bring the forms,... ║",
         "╚══════════════════════════════════════╝"}))
        << "the popup shows the first 36 characters";
}

TEST(DeskBook, TheFormsHelpNamesEveryField) {
    DeskMachine desk;
    const auto help = desk.step("a<Ins><F1>");
    desk.step("<Esc><Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(help), {3, 10, 18, 60},
                      {"╔═══════════════════════ Appointment ══════════════════════╗",
                       "║ Type each field and press Enter for the next; Enter on   ║",
                       "║ the text saves. Tab, Down, Shift-Tab and Up move between ║",
                       "║ the fields, also to the details below the text; F2 saves ║",
                       "║ from any field, Esc goes back (it asks first when you    ║",
                       "║ have changed something).                                 ║",
                       "║                                                          ║",
                       "║ Repeat: Space, Left and Right step through the rules,    ║",
                       "║ or a letter picks one: o once, d daily, e every day but  ║",
                       "║ Friday and Saturday, w weekly, m monthly, y yearly.      ║",
                       "║ All day: Space, Y or N; it rings only with a reminder    ║",
                       "║ (-9h rings at 09:00 on its day). Ends: a time (HH:MM),   ║",
                       "║ a length (+1h30m), or the last day of an all-day one.    ║",
                       "║ Weekdays, times, until and left-out days shape a rule;   ║",
                       "║ the reminder rings that long before the start and says   ║",
                       "║ when it starts. Alarms ring wherever you are.            ║",
                       "║                                                          ║",
                       "║ Any key goes back.                                       ║"}));
}

// The date's hint gives the clock's day in the form the field takes, and that is taken; the
// weekday beside the field follows the date as it is typed.
TEST(DeskBook, TheDateHintShowsTodayAndTheWeekdayFollowsTheTyping) {
    DeskMachine desk(support::at_clock({2026, 12, 24, 8, 0, 0}));
    const auto opened = desk.step("a<Ins>");
    const auto partial = desk.step("2026-12-2");
    const auto whole = desk.step("5");
    desk.step("<Enter><Enter><Enter>Carols<Enter>");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    const std::string hint = "The day as YYYY-MM-DD: today is 2026-12-24.";
    const std::string rule = "once             rings once";
    EXPECT_TRUE(
        shows(desk.shot(opened), kFormBox, form("2026-12-24  Thu", "09:00", rule, "", hint)));
    EXPECT_TRUE(shows(desk.shot(partial), kFormBox, form("2026-12-2", "09:00", rule, "", hint)));
    EXPECT_TRUE(
        shows(desk.shot(whole), kFormBox, form("2026-12-25  Fri", "09:00", rule, "", hint)));
    EXPECT_EQ(desk.file(desk.options.book_file),
              std::string(kHeader) + "2026-12-25 09:00 once Carols\n");
}

TEST(DeskBook, ChangeAndDeleteAsk) {
    DeskMachine desk;
    write_file(desk.options.book_file, std::string(kHeader) +
                                           "1991-06-05 10:00 weekly Team meeting\n" +
                                           "1991-06-06 14:00 once Dentist\n");
    desk.step("a<Down><Enter><Enter><Enter><Enter><End> at noon<Enter>");
    const auto asked = desk.step("<Del>");
    desk.step("n");
    const auto dropped = desk.step("<Up><Enter><Home>2<Esc>");
    desk.step("y<Up><Del>y");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(
        desk.shot(asked), whole_rows(9, 5),
        {"║                                                                              ║",
         "║                     ╔═════════════ Delete ═════════════╗                     ║",
         "║                     ║ Delete this appointment (Y/N)?   ║                     ║",
         "║                     ╚══════════════════════════════════╝                     ║",
         "║                                                                              ║"}));
    EXPECT_TRUE(shows(
        desk.shot(dropped), whole_rows(9, 5),
        {"║   ║                                                                      ║   ║",
         "║   ║                    ╔═════════ Unsaved ═════════╗                     ║   ║",
         "║   ║ Details: Tab or Dow║ Drop the changes (Y/N)?   ║                     ║   ║",
         "║   ║ All day   no       ╚═══════════════════════════╝                     ║   ║",
         "║   ║ Ends                   a time, or +1h30m                             ║   ║"}));
    EXPECT_EQ(desk.file(desk.options.book_file),
              std::string(kHeader) + "1991-06-06 14:00 once Dentist at noon\n");
}

// Find shows only the appointments that hold the text, and the keys of the list work on those:
// the one deleted is the one under the bar, not the one at that place in the whole book.
TEST(DeskBook, FindShowsWhatHoldsTheTextAndTheListsKeysWorkOnIt) {
    DeskMachine desk;
    write_file(desk.options.book_file, std::string(kHeader) +
                                           "1991-06-05 10:00 weekly Team meeting\n" +
                                           "1991-06-06 14:00 once Dentist\n" +
                                           "1991-06-07 09:00 once Call the TEAM lead\n" +
                                           "1991-06-08 09:00 once Café with Zoë\n");
    const auto editing = desk.step("af");
    const auto found = desk.step("team<Enter>");
    desk.step("<Down>dy");
    const auto deleted = desk.step("");
    const auto all = desk.step("<Esc>");
    const auto accents = desk.step("/<CtrlL>CAFE<Enter>");
    const auto none = desk.step("f<CtrlL>nobody<Enter>");
    const auto kept = desk.step("fx<Esc>");
    const auto back = desk.step("<Esc><Esc>");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);

    EXPECT_TRUE(shows(desk.shot(editing), {9, 10, 3, 60},
                      {"╔══════════════════════════ Find ══════════════════════════╗",
                       "║ Text:                                                    ║",
                       "╚══════════════════════════════════════════════════════════╝"}));
    EXPECT_TRUE(shows(desk.shot(editing), whole_rows(23, 2),
                      {" Find the appointments that hold a text: type it, then Enter.",
                       " Enter Find  Esc Cancel  F1 Help  F10 Quit                       ^N Num "
                       "^K Caps"}));
    const std::string blank = "║" + std::string(78, ' ') + "║";
    Picture listed{
        "╔══ Appointments that hold \"team\" ═════════════════════════════════════════════╗",
        "║ Date        Day  Time         Repeat          Text                           ║",
        "║ 1991-06-05  Wed  10:00        weekly          Team meeting                   ║",
        "║ 1991-06-07  Fri  09:00        once            Call the TEAM lead             ║"};
    listed.resize(21, blank);
    listed.push_back("╚" + std::string() +
                     "══════════════════════════════════════════════════"
                     "════════════════════════════╝");
    listed.push_back(" 2 of 4 hold \"team\"; Esc shows them all");
    listed.push_back(
        " A/C/D Add/Edit/Del  F Find  Esc All  F1 Help  F10 Quit          ^N Num ^K Caps");
    EXPECT_TRUE(shows(desk.shot(found), whole_rows(1, 24), listed));
    EXPECT_TRUE(shows_attributes(desk.shot(found), whole_rows(3, 2),
                                 {"d" + std::string(78, 'r') + "d", "d"}, kColours));
    EXPECT_TRUE(
        shows(desk.shot(deleted), whole_rows(3, 2),
              {"║ 1991-06-05  Wed  10:00        weekly          Team meeting                   ║",
               blank}));
    EXPECT_TRUE(
        shows(desk.shot(deleted), whole_rows(23), {" 1 of 3 hold \"team\"; Esc shows them all"}));
    EXPECT_EQ(desk.file(desk.options.book_file),
              std::string(kHeader) + "1991-06-05 10:00 weekly Team meeting\n" +
                  "1991-06-06 14:00 once Dentist\n" + "1991-06-08 09:00 once Café with Zoë\n")
        << "the one under the bar went, not the second of the book";

    EXPECT_TRUE(shows(
        desk.shot(all), whole_rows(1, 5),
        {"╔══ Appointments ══════════════════════════════════════════════════════════════╗",
         "║ Date        Day  Time         Repeat          Text                           ║",
         "║ 1991-06-05  Wed  10:00        weekly          Team meeting                   ║",
         "║ 1991-06-06  Thu  14:00        once            Dentist                        ║",
         "║ 1991-06-08  Sat  09:00        once            Café with Zoë                  ║"}));
    EXPECT_TRUE(shows_attributes(desk.shot(all), whole_rows(3), {"d" + std::string(78, 'r') + "d"},
                                 kColours))
        << "the bar where it was";
    EXPECT_TRUE(has(desk.screen(all), " A/C/D Add/Edit/Del  F Find  Esc Back  F1 Help"));

    EXPECT_TRUE(
        shows(desk.shot(accents), whole_rows(3, 2),
              {"║ 1991-06-08  Sat  09:00        once            Café with Zoë                  ║",
               blank}));
    const Picture nobody = {
        "║ No appointment holds \"nobody\".                                               ║",
        "║ F finds another text; Esc shows every appointment.                           ║", blank};
    EXPECT_TRUE(shows(desk.shot(none), whole_rows(3, 3), nobody));
    EXPECT_TRUE(shows(desk.shot(kept), whole_rows(3, 3), nobody))
        << "Esc in the editor keeps the list as it was";
    EXPECT_TRUE(shows(desk.shot(back), {2, 0, 3, 17},
                      {" ╔════ Desk ════╗", " ║ Appointments ║", " ║ View month   ║"}))
        << "the main menu";
}

// A reminder rings ahead of its appointment, the popup saying when it starts; an all-day
// appointment shows on its day and rings only with a reminder.
TEST(DeskBook, RemindersRingAheadAndAllDayAppointmentsOnlyWithOne) {
    DeskMachine desk;
    desk.options.quiet = true;  // one Esc closes a popup
    write_file(desk.options.book_file,
               "# tsrdesk appointments 2\n"
               "1991-06-03 all-day once Holiday\n"
               "1991-06-03 09:12 once;for=30m;remind=10m Dentist\n"
               "1991-06-04 all-day yearly;remind=14h56m Birthday of Ann\n");
    // A step's screen is taken just before the next step's keys.
    const auto panel = desk.step("");
    const auto dentist = desk.step("", 1min);        // shown at 09:03
    const auto birthday = desk.step("<Esc>", 2min);  // closes the dentist; shown at 09:05
    const auto after = desk.step("<Esc>", 2min);     // closes the birthday
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    const Picture today = {
        " ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
        " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
        " ║ View month   ║ │   all day  Holiday                                         │",
        " ║ Note         ║ │   09:12  Dentist                                           │",
        " ║ Messages     ║ │ Tue 04 Jun 1991                                            │",
        " ║ Sounds       ║ │   all day  Birthday of Ann                         yearly  │"};
    EXPECT_TRUE(shows(desk.shot(panel), whole_rows(2, 6), today));
    EXPECT_TRUE(shows_popup(desk.shot(dentist), "91/06/03 09:02 Desk 01", "09:12 Dentist"))
        << "10 minutes ahead, saying when it starts";
    EXPECT_TRUE(shows_popup(desk.shot(birthday), "91/06/03 09:04 Desk 01", "06/04 Birthday of Ann"))
        << "the day before, saying which day";
    EXPECT_TRUE(shows(desk.shot(after), whole_rows(2, 6), today))
        << "the holiday rang at no time; the dentist is still to come";
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n"
              "1991-06-03 all-day once Holiday\n"
              "1991-06-03 09:12 once;for=30m;remind=10m;rang=1991-06-03 Dentist\n"
              "1991-06-04 all-day yearly;remind=14h56m;rang=1991-06-04 Birthday of Ann\n");
}

// What rang stays in the list, dimmed, at its own date, until the book has kept it as long as
// it keeps the past; then the desk purges it.
TEST(DeskBook, ThePastStaysDimmedUntilTheBookPurgesIt) {
    DeskMachine desk;
    write_file(desk.options.book_file,
               "# tsrdesk appointments 2\n"
               "keep-past 7\n"
               "1991-05-20 10:00 once;rang=1991-05-20 Long ago\n"
               "1991-05-31 10:00 once;rang=1991-05-31 Last week\n"
               "1991-06-05 10:00 once Coming\n");
    const auto listed = desk.step("a");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(
        shows(desk.shot(listed), whole_rows(3, 2),
              {"║ 1991-05-31  Fri  10:00        once            Last week                      ║",
               "║ 1991-06-05  Wed  10:00        once            Coming                         ║"},
              {"drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
               "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},
              {{'d', 0x1F}, {'r', 0x70}}))
        << "the bar on the first; what is past is the dim colour when the bar leaves it";
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n"
              "keep-past 7\n"
              "1991-05-31 10:00 once;rang=1991-05-31 Last week\n"
              "1991-06-05 10:00 once Coming\n")
        << "what rang more than seven days ago has gone";
}

TEST(DeskBook, FollowsWhatAnotherProgramSavesAndRingsIt) {
    DeskMachine desk;
    const auto before = desk.step("");
    desk.then(before, [&] {
        write_file(desk.options.book_file,
                   std::string(kHeader) + "1991-06-03 09:02 once Added outside\n");
    });
    const auto after = desk.step("");
    const auto ringing = desk.step("");
    desk.step("<Esc><Esc>", 120s);  // 09:02:06
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(before), whole_rows(2, 4),
                      Picture(testing::kMainScreen.begin() + 2, testing::kMainScreen.begin() + 6)));
    EXPECT_TRUE(shows(
        desk.shot(after), whole_rows(2, 4),
        {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
         " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
         " ║ View month   ║ │   09:02  Added outside                                     │",
         " ║ Note         ║ │                                                            │"}));
    EXPECT_TRUE(shows_popup(desk.shot(ringing), "91/06/03 09:02 Desk 01", "Added outside"));
}

// The book's last day: the appointment that rings then has no next occurrence to move to. It
// stays, and the desk says why, instead of dropping it from the book without a word.
TEST(DeskBook, AnAppointmentThatRangOnTheBooksLastDayStaysAndTheDeskSaysWhy) {
    DeskMachine desk(support::at_clock({2099, 12, 31, 23, 58, 0}));
    const std::string book = std::string(kHeader) + "2099-12-31 23:59 daily Last tea\n";
    write_file(desk.options.book_file, book);
    const auto ringing = desk.step("", 65s);  // 23:59:05
    desk.step("<Esc>");
    const auto after = desk.step("<Esc>", 2s);  // the popup closed, in 2100
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows_popup(desk.shot(ringing), "99/12/31 23:59 Desk 01", "Last tea"));
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n2099-12-31 23:59 daily;rang=2099-12-31 Last tea\n")
        << "it stays, marked as rung on its last day";
    EXPECT_TRUE(shows(
        desk.shot(after), whole_rows(2, 4),
        {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
         " ║ Appointments ║ │ \"Last tea\" (daily) rang on 2099-12-31, the last day the    │",
         " ║ View month   ║ │ book holds for it: it stays there and rings no more.       │",
         " ║ Note         ║ │                                                            │"}));
}

TEST(DeskBook, ABookThatCannotBeReadIsToldAndLeftAsItIs) {
    DeskMachine desk;
    // The name's "ü" shows as the PC's character, not as the two bytes of its UTF-8.
    desk.options.book_file = desk.dir / "b\u00fccher";
    const std::string broken = std::string(kHeader) + "1991-13-01 10:00 once Thirteenth month\n";
    write_file(desk.options.book_file, broken);
    std::string why;
    try {
        book::BookFile(desk.options.book_file).load();
    } catch (const book::BookError& e) {
        why = platform::cp437_to_utf8(pc_text(e.what()));
    }
    ASSERT_FALSE(why.empty());
    const auto shown = desk.step("");
    const auto listed = desk.step("a");
    const auto refused = desk.step("<Ins>");
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    for (const auto step : {shown, listed}) {
        EXPECT_TRUE(has(desk.screen(step), "The appointment book cannot be used:"));
        // The reason is broken between words, each of them whole on the screen.
        for (std::size_t at = 0; at < why.size();) {
            const std::size_t end = std::min(why.find(' ', at), why.size());
            EXPECT_TRUE(has(desk.screen(step), why.substr(at, end - at)))
                << why.substr(at, end - at) << "\n"
                << desk.screen(step);
            at = end + 1;
        }
    }
    EXPECT_FALSE(has(desk.screen(listed), "No appointments yet."));
    EXPECT_TRUE(has(desk.screen(refused), "The appointment book cannot be used now:"))
        << "Ins is refused at once, before the form";
    EXPECT_FALSE(has(desk.screen(refused), "New appointment"));
    EXPECT_EQ(desk.file(desk.options.book_file), broken);
}

// The book's file replaced by a FIFO while the desk runs: the desk tells it and goes on, where
// an ordinary open would wait for a writer for ever and freeze the desk with it.
TEST(DeskBook, ABookReplacedByAFifoIsToldAndTheDeskGoesOn) {
    DeskMachine desk;
    write_file(desk.options.book_file, std::string(kHeader) + "1991-06-03 10:00 once Dentist\n");
    std::optional<support::FifoGuard> fifo;
    const auto before = desk.step("");
    desk.then(before, [&] {
        std::filesystem::remove(desk.options.book_file);
        fifo.emplace(desk.options.book_file);
    });
    const auto after = desk.step("", 5s);
    const auto moving = desk.step("<Down><Down>");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(
        desk.shot(before), whole_rows(2, 4),
        {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
         " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
         " ║ View month   ║ │   10:00  Dentist                                           │",
         " ║ Note         ║ │                                                            │"}));
    EXPECT_TRUE(has(desk.screen(after), "The appointment book cannot be used:"))
        << desk.screen(after);
    EXPECT_TRUE(has(desk.screen(after), "FIFO")) << desk.screen(after);
    EXPECT_NE(desk.screen(moving), desk.screen(after)) << "the desk still answers its keys";
    ASSERT_TRUE(fifo);
    EXPECT_FALSE(fifo->rescued()) << "the desk waited on the FIFO";
}

}  // namespace
}  // namespace tsrdesk::shell
