// The calendar commands: the file read whole, the events checked, then one transaction on the
// book; or the book written out.
#include "apps/calendar_commands.h"

#include <unistd.h>

#include <ctime>
#include <ostream>
#include <utility>

#include "apps/command_book.h"
#include "apps/command_options.h"
#include "desk/book/book_error.h"
#include "desk/book/book_file.h"
#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/calendar/calendar_error.h"
#include "desk/calendar/calendar_export.h"
#include "desk/calendar/calendar_import.h"
#include "desk/calendar/local_zone.h"
#include "files/atomic_file.h"
#include "files/open_file.h"

namespace tsrdesk::app {

namespace {

// A calendar of 64 MiB holds far more events than any book; a larger file is refused before
// it is read into memory.
constexpr std::uintmax_t kLargestCalendar = 64u << 20;

// Thrown inside the book's transaction when every event is in the book already, so that
// nothing is written.
struct NothingNew {};

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The calendar `path` names, or the standard input for "-": a regular file, or a pipe read to
// its end (`import <(command)`); opened without waiting, so that a FIFO no program writes
// reads as empty instead of holding the command for ever.
std::string read_calendar_file(const std::string& path, bool from_input) {
    const std::string name = from_input ? "the standard input" : path;
    std::optional<std::string> text;
    try {
        if (from_input) {
            text = files::read_to_end(STDIN_FILENO, kLargestCalendar);
        } else {
            const files::OpenFile file = files::open_for_reading(path, files::Accept::FileOrPipe);
            if (static_cast<std::uintmax_t>(file.status.st_size) <= kLargestCalendar)
                text = files::read_to_end(file.fd.get(), kLargestCalendar);
        }
    } catch (const files::OpenError& e) {
        throw calendar::CalendarError("cannot read " + name + ": " + e.what());
    }
    if (!text)
        throw calendar::CalendarError("cannot read " + name +
                                      ": it is larger than 64 MiB, so it is no calendar to import");
    return std::move(*text);
}

void list_refused(const std::vector<calendar::EventOutcome>& refused, std::ostream& err) {
    for (const calendar::EventOutcome& e : refused)
        err << "  line " << e.line << ": " << e.label << ": " << e.refusal << '\n';
}

int import_calendar(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_options(args, {"book"}, {"skip"});
    if (line.words.size() != 1)
        throw CommandRefusal{
            line.words.empty() ? "import needs the .ics file to read"
                               : "import reads one file, not " + std::to_string(line.words.size()),
            true};
    // "-" is the standard input, as for most commands that read a file.
    const bool from_input = line.words[0] == "-";
    const std::string path = from_input ? "standard input" : line.words[0];
    const std::filesystem::path book = book_path(line);
    calendar::CalendarImport read = calendar::read_calendar(
        read_calendar_file(line.words[0], from_input), path, std::time(nullptr));

    if (!read.refused.empty()) {
        const std::size_t others = read.events - read.refused.size();
        if (!line.has("skip")) {
            err << "tsrdesk: import: " << path << ": the book cannot hold "
                << plural(read.refused.size(), "event", "events") << " as "
                << (read.refused.size() == 1 ? "it is" : "they are") << ":\n";
            list_refused(read.refused, err);
            err << "tsrdesk: import: nothing was imported";
            if (others > 0)
                err << "; --skip imports the other " << plural(others, "event", "events");
            err << '\n';
            return 2;
        }
        err << "tsrdesk: import: " << path << ": skipped "
            << plural(read.refused.size(), "event", "events") << " that the book cannot hold:\n";
        list_refused(read.refused, err);
    }
    if (read.appointments.empty()) {
        out << path << " holds no event to import\n";
        return 0;
    }

    calendar::MergeOutcome merged;
    book::BookFile file(book);
    const bool new_book = file.missing();
    try {
        file.update([&](book::Book& b) {
            merged = calendar::merge_into(b, std::move(read.appointments));
            if (merged.added.empty()) throw NothingNew{};
        });
    } catch (const NothingNew&) {
    }
    for (const book::Appointment& a : merged.already_there)
        out << "already in the book: " << book::format_appointment(a) << '\n';
    out << "imported " << plural(merged.added.size(), "appointment", "appointments") << " from "
        << path << '\n';
    if (new_book && !merged.added.empty()) note_new_book(file, err);

    const calendar::LocalZone local;
    const book::Moment now = local.moment_at(std::time(nullptr));
    std::size_t passed = 0;
    // An all-day appointment without a reminder rings at no time, passed or not.
    for (const book::Appointment& a : merged.added)
        if ((!a.all_day || a.remind) && !book::next_ringing(a, now)) ++passed;
    if (passed > 0)
        err << "tsrdesk: note: " << plural(passed, "appointment has", "appointments have")
            << " passed and will not ring\n";
    return 0;
}

int export_calendar(const std::vector<std::string>& args, std::ostream& out) {
    CommandLine line = parse_options(args, {"book"});
    if (line.words.size() > 1)
        throw CommandRefusal{"export writes one file, not " + std::to_string(line.words.size()),
                             true};
    // "-" is the standard output, as when no file is named.
    if (!line.words.empty() && line.words[0] == "-") line.words.clear();
    book::BookFile file(book_path(line));
    if (!line.words.empty()) {
        std::error_code error;
        if (std::filesystem::equivalent(line.words[0], file.path(), error))
            throw CommandRefusal{line.words[0] + " is the book itself; export to another file",
                                 false};
    }
    const book::Book loaded = load_existing(file, line);
    if (line.words.empty()) {
        calendar::write_calendar(loaded, std::time(nullptr), [&out](std::string_view piece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
        return 0;
    }
    const std::string text = calendar::write_calendar(loaded, std::time(nullptr));
    try {
        files::write_file_atomically(line.words[0], text, {{}, 0600, {}});
    } catch (const files::AtomicWriteError& e) {
        throw book::BookError("cannot save " + line.words[0] + ": " + e.what() +
                              "; the file is unchanged");
    }
    // Told only of a file: into /dev/stdout or a pipe it would follow the calendar's end.
    std::error_code error;
    if (std::filesystem::is_regular_file(line.words[0], error))
        out << "exported " << plural(loaded.size(), "appointment", "appointments") << " to "
            << line.words[0] << '\n';
    return 0;
}

}  // namespace

bool is_calendar_command(const std::string& name) {
    return name == "import" || name == "export";
}

int run_calendar_command(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    try {
        if (args[0] == "import") return import_calendar(args, out, err);
        return export_calendar(args, out);
    } catch (const CommandRefusal& r) {
        return report_refusal(args[0], r, err);
    } catch (const calendar::CalendarError& e) {
        err << "tsrdesk: " << args[0] << ": " << e.what()
            << "; nothing was imported\n";  // import only
        return 1;
    } catch (const book::BookError& e) {
        err << "tsrdesk: " << args[0] << ": " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tsrdesk::app
