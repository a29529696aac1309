// Receiving a parcel from the other desk, with its box and progress bar, and keeping it: a
// note in place of the present one once the person agrees, an appointment in the book once it
// passes the book's rules.
#include <algorithm>
#include <array>

#include "desk/book/fields.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/note/note_file.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/transfer/transfer_box.h"
#include "desk/shell/transfer/transfer_format.h"
#include "desk/shell/transfer/transfer_link.h"
#include "desk/shell/transfer/transfer_messages.h"
#include "desk/shell/transfer/transfer_progress.h"
#include "desk/shell/transfer/transfer_session.h"
#include "platform/cp437.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 5> kHelp{
    "The desk waits for what the desk at the other end of the",
    "printer cable sends: choose Transfer, then a note or an",
    "appointment to send there. Esc stops the waiting. What",
    "comes is kept only once all of it has arrived whole; a",
    "note asks before it replaces yours.",
};
constexpr Place kPlace{"Esc Stop  F1 Help  F10 Quit", "Receiving", kHelp};

// What became of a parcel that arrived whole.
struct Kept {
    ReplyOutcome outcome = ReplyOutcome::Stored;
    std::string reason;  // told to the other desk
    TransferMessage message;
};

std::string describe(const ParcelHeader& header) {
    const std::string bytes = with_thousands(header.length) + " bytes";
    return header.kind == ParcelKind::Note ? "A note: " + bytes : "An appointment: " + bytes;
}

// The present note: the one the person typed if it could not be saved, else the file's.
NoteLoad present_note(Desk& desk) {
    if (desk.unsaved_note()) return {*desk.unsaved_note(), {}};
    return load_note(desk.options().note_file, kNoteMaxChars);
}

std::optional<std::string> refusal(Desk& desk, const ParcelHeader& header) {
    if (!desk.options().may_write_files) return "that desk was started not to write files.";
    if (header.kind == ParcelKind::Note) {
        if (header.length > kNoteMaxChars)
            return "a note of " + with_thousands(header.length) + " characters is too long; a " +
                   "note holds " + with_thousands(kNoteMaxChars) + ".";
        const NoteLoad present = present_note(desk);
        if (!present.text) return "the note there cannot be read: " + present.error;
        return std::nullopt;
    }
    if (const auto& problem = desk.book_keeper()->problem())
        return "the book there cannot be read: " + *problem;
    return std::nullopt;
}

Kept keep_note(Desk& desk, const std::string& note) {
    if (note.find('\0') != std::string::npos)
        return {ReplyOutcome::Refused,
                "it holds a NUL byte, which a note cannot hold.",
                {true,
                 {},
                 {"The note that came holds a NUL byte, which a note cannot hold.",
                  "Your note stays as it was."}}};
    const std::string present = present_note(desk).text.value_or("");
    if (!present.empty() && present != note &&
        desk.dialogs().ask("A note came", " Replace your note with the one that came (Y/N)? ") !=
            Answer::Yes)
        return {ReplyOutcome::Declined,
                {},
                {false, "Received", {"The note that came was not kept; yours stays as it was."}}};
    if (const auto why = save_note(desk.options().note_file, note)) {
        desk.unsaved_note() = note;
        return {ReplyOutcome::Refused,
                "it arrived whole but could not be saved there.",
                {true,
                 {},
                 {"The note arrived whole but could not be saved:", pc_text(*why),
                  "It stays in the desk: open the note to retry."}}};
    }
    desk.unsaved_note().reset();
    return {ReplyOutcome::Stored,
            {},
            {false,
             "Received",
             {"The note arrived whole: " + with_thousands(note.size()) + " characters.",
              pc_text("It is your note now, kept in " + desk.options().note_file.string() + ".")}}};
}

Kept keep_appointment(Desk& desk, const std::string& line) {
    const auto refused = [](const std::string& utf8_why) {
        const std::string why = pc_text(utf8_why);
        return Kept{ReplyOutcome::Refused,
                    why,
                    {true, {}, {"The appointment that came was not added to the book:", why}}};
    };
    if (line.find('\0') != std::string::npos) return refused("it holds a NUL byte.");
    // Checked as a typed one is: the date in range, the time, the rule, the text.
    const auto a = book::parse_appointment(platform::cp437_to_utf8(line));
    if (!a) return refused(a.why());
    const auto& all = desk.book_keeper()->book().appointments();
    if (std::find(all.begin(), all.end(), *a) != all.end())
        return refused("the book has this appointment already.");
    if (const auto why = desk.book_keeper()->add(*a)) return refused(*why);
    return {ReplyOutcome::Stored,
            {},
            {false, "Received", {"The appointment arrived whole and is in the book now:", line}}};
}

// The transfer in its box and what became of it; what the person is to be told.
std::optional<TransferMessage> receive_in_box(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    desk.places().show_hint("Receiving from the desk at the other end of the printer cable.");
    const auto mark = desk.data().mark();
    TransferBox box(desk, "Receive");
    box.set_subject("Nothing yet.");
    box.set_progress(0, 1);
    box.set_state("Waiting for the other desk to send.",
                  "There: Transfer, then what to send.  Esc stops here.");
    std::optional<Kept> kept;
    std::optional<TransferMessage> failure;
    {
        TransferLink link(desk.caller(), desk.data());
        TransferWatch watch;
        watch.waiting = [&](TransferStage stage, std::uint32_t waited) {
            if (stage == TransferStage::Data)
                box.set_state("The other desk does not answer: waiting (" +
                              std::to_string(seconds_left(kNextBlockTicks, waited)) + " s).");
            return !desk.keys().take_escape();
        };
        watch.moved = [&](const ParcelHeader& header, std::size_t done) {
            if (done == 0) box.set_subject(describe(header));
            box.set_progress(done, header.length);
            box.set_state("Receiving: " + with_thousands(done) + " of " +
                          with_thousands(header.length) + " bytes.");
            return !desk.keys().take_escape();
        };
        const Arrival arrival = receive_parcel(
            link,
            [&desk](const ParcelHeader& h) -> std::optional<std::string> {
                // Told to the other desk and shown here, in the PC's characters.
                if (const auto why = refusal(desk, h)) return pc_text(*why);
                return std::nullopt;
            },
            watch);
        if (arrival.end.cause != TransferEnd::Cause::Done) {
            failure = arrival_failure_message(arrival.end);
        } else {
            box.set_state("Arrived whole.", "");
            const std::string parcel(arrival.parcel.begin(), arrival.parcel.end());
            kept = arrival.header.kind == ParcelKind::Note ? keep_note(desk, parcel)
                                                           : keep_appointment(desk, parcel);
            if (!answer_parcel(link, arrival.header, kept->outcome, kept->reason, watch))
                kept->message.lines.emplace_back(
                    "(The other desk stopped waiting before it heard so.)");
        }
    }
    box.close();
    desk.places().show_hint("");
    return kept ? kept->message : failure;
}

}  // namespace

void receive_with_progress(Desk& desk) {
    if (const auto message = receive_in_box(desk)) tell(desk.dialogs(), *message);
}

}  // namespace tsrdesk::shell
