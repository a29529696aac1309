// Reading and writing the book's text, refusing a line the book could not keep as it is.
#include "desk/book/book_format.h"

#include <algorithm>

#include "desk/book/book_error.h"
#include "desk/book/fields.h"
#include "desk/book/shown_text.h"

namespace tsrdesk::book {

namespace {

constexpr std::string_view kFormatPrefix = "# tsrdesk appointments ";

// Editors on some systems begin a UTF-8 file with a byte-order mark. It says nothing here:
// it is passed over when reading, and never written.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string format_book(const Book& book) {
    std::string text(kBookHeader);
    text += '\n';
    std::size_t size = text.size();
    for (const Appointment& a : book.appointments())
        size += 33 + a.text.size();  // "YYYY-MM-DD HH:MM except-fri-sat TEXT\n" at most
    text.reserve(size);
    for (const Appointment& a : book.appointments()) {
        append_appointment(text, a);
        text += '\n';
    }
    return text;
}

Book parse_book(std::string_view text, const std::string& name) {
    std::vector<Appointment> appointments;
    appointments.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    std::size_t line_number = 0;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto refuse = [&](const std::string& why) {
            return BookError(name + ":" + std::to_string(line_number) + ": " + why);
        };
        if (line_number == 1) {
            if (line == kBookHeader) continue;
            if (line.substr(0, kFormatPrefix.size()) == kFormatPrefix)
                throw refuse("the book is written in format \"" +
                             shown_text(line.substr(kFormatPrefix.size()), 20) +
                             "\", which this tsrdesk does not know; a newer one wrote it");
            throw refuse("not a tsrdesk appointment book: its first line must be \"" +
                         std::string(kBookHeader) + "\"");
        }
        if (line.empty()) continue;
        auto a = parse_appointment(line);
        if (!a) throw refuse(a.why() + " (a line reads YYYY-MM-DD HH:MM RULE TEXT)");
        appointments.push_back(*std::move(a));
    }
    // parse_appointment takes only what the book can hold.
    return Book(std::move(appointments), Book::Checked{});
}

}  // namespace tsrdesk::book
