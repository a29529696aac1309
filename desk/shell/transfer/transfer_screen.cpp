// The Transfer screen's menu, the port's line, and what is chosen to send.
#include "desk/shell/transfer/transfer_screen.h"

#include <array>

#include "desk/book/fields.h"
#include "desk/book/text_rules.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/note/note_file.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/submenu.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/timer/timer_work.h"
#include "desk/shell/transfer/transfer_box.h"
#include "desk/shell/transfer/transfer_format.h"
#include "desk/shell/transfer/transfer_progress.h"

namespace tsrdesk::shell {

namespace {

static_assert(kNoteMaxChars <= kLargestParcel, "a whole note goes in one transfer");

constexpr std::array<std::string_view, 9> kHelp{
    "Two desks joined by the printer cable move a note or an",
    "appointment: one chooses Receive, the other Send.",
    "Start both with tsrdesk --cable and the same path.",
    "",
    "The sender waits 30 seconds for the other desk; the",
    "receiver waits until something comes. A bar shows the",
    "blocks as they go. Nothing is kept until all of it has",
    "arrived whole; a note that came asks before it replaces",
    "yours. Esc stops the waiting.",
};
constexpr Place kPlace{kSubMenuKeys, "Transfer", kHelp};

constexpr int kPortRow = 9, kPortColumn = 20, kPortWidth = 58;
constexpr std::uint8_t kPeerClock = 0x20;  // printer status: the other desk's clock line
// What the chooser and the box show of a text, which the book holds up to 200 characters of.
constexpr std::size_t kChooserTextChars = 36;
// The appointment chooser: under the title row, down to row 22.
constexpr ScreenPos kChooserCorner{2, 2};
constexpr std::uint8_t kChooserHeight = 21;
// uiserv's menu takes this many items at the most.
constexpr std::size_t kMostItems = 127;

// Whether the other end shows a desk's idle lines. Read only while no transfer runs: a
// status read takes the other desk's next line change.
void show_port(Desk& desk) {
    const bool there = (printer_status(desk.caller()) & kPeerClock) != 0;
    std::string line = !desk.options().cable_plugged ? "At the printer port: no cable."
                       : there                       ? "At the printer port: a desk, ready."
                               : "At the printer port: no desk ready (none, or it is busy).";
    line.resize(kPortWidth, ' ');
    desk.video().write(kPortRow, kPortColumn, line, desk.palette().desk);
}

std::string characters(std::size_t n) {
    return with_thousands(n) + (n == 1 ? " character" : " characters");
}

void send_note(Desk& desk) {
    const NoteLoad loaded = load_note(desk.options().note_file, kNoteMaxChars);
    if (!loaded.text && !desk.unsaved_note()) {
        desk.dialogs().refuse(
            {"The note cannot be sent: it cannot be read.", pc_text(loaded.error)});
        return;
    }
    const std::string note = desk.unsaved_note().value_or(loaded.text.value_or(""));
    if (note.empty()) {
        desk.dialogs().refuse({"The note is empty: there is nothing to send.",
                               "Type one first: Note, in the main menu."});
        return;
    }
    send_with_progress(desk, ParcelKind::Note, note, "The note: " + characters(note.size()),
                       "the note");
}

// An appointment of the book, chosen in a menu; none when the person goes back.
std::optional<book::Appointment> choose_appointment(Desk& desk) {
    // A copy: the book may change while the person chooses (an alarm moves an entry on).
    std::vector<book::Appointment> all = desk.book_keeper()->book().appointments();
    const std::size_t in_book = all.size();
    if (all.size() > kMostItems) all.resize(kMostItems);
    if (all.empty()) {
        desk.dialogs().refuse(
            {"The book has no appointment to send.", "Add one first: Appointments, then Ins."});
        return std::nullopt;
    }
    std::vector<std::string> items;
    for (const auto& a : all) {
        std::string rule(book::repeat_name(a.repeat));
        rule.resize(14, ' ');
        items.push_back(book::format_date(a.date) + "  " + book::format_time(a.time) + "  " + rule +
                        "  " + pc_text(book::fitted(a.text, kChooserTextChars)));
    }
    const auto mark = desk.data().mark();
    SavedArea saved(desk.dialogs(), layout::kWorkArea);
    desk.video().clear(layout::kWorkArea, desk.palette().desk);
    desk.places().show_hint(
        in_book > all.size()
            ? "Enter sends the one under the bar; the first " + std::to_string(all.size()) +
                  " of " + std::to_string(in_book) + " are listed."
            : std::string("Enter sends the appointment under the bar; Esc goes back."));
    const auto chosen = desk.dialogs().menu(kChooserCorner, "Send which appointment?", items, {},
                                            {}, {}, kChooserHeight);
    saved.restore();
    if (!chosen) return std::nullopt;
    return all[chosen->current];
}

void send_appointment(Desk& desk) {
    const auto chosen = choose_appointment(desk);
    if (!chosen) return;
    const std::string line = pc_text(book::format_appointment(*chosen));
    // The whole appointment is wider than the box: its text goes on a row of its own.
    const std::string subject = "The appointment: " + book::format_date(chosen->date) + " " +
                                book::format_time(chosen->time) + " " +
                                std::string(book::repeat_name(chosen->repeat)) + "\n  " +
                                pc_text(book::fitted(chosen->text, kChooserTextChars));
    send_with_progress(desk, ParcelKind::Appointment, line, subject, "the appointment");
}

}  // namespace

void run_transfer(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    MenuPosition at;
    for (;;) {
        show_port(desk);
        std::optional<MenuPosition> chosen;
        {
            const EverySecond follow(desk.timers(), [&desk] { show_port(desk); });
            chosen = desk.dialogs().menu(kSubMenuCorner, "Transfer",
                                         {"Note to send", "Appointment to send", "Receive"}, {}, at,
                                         {"The note to the desk at the other end of the cable.",
                                          "An appointment of the book to the other desk.",
                                          "Wait for what the other desk sends."});
        }
        if (!chosen) return;
        at = *chosen;
        // The port's line says nothing true while a transfer holds the port, and the ends of
        // it would stand beside the transfer's box; it is shown again when the menu comes back.
        desk.video().fill(kPortRow, kPortColumn, kPortWidth, ' ', desk.palette().desk);
        if (!desk.options().cable_plugged) {
            desk.dialogs().refuse(
                {"No cable: this desk was started without --cable, so nothing can",
                 "come to it or go from it. Start both desks with tsrdesk --cable."});
            continue;
        }
        switch (at.current) {
            case 0:
                send_note(desk);
                break;
            case 1:
                send_appointment(desk);
                break;
            default:
                receive_with_progress(desk);
                break;
        }
    }
}

}  // namespace tsrdesk::shell
