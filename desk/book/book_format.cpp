// Reading and writing the book's text, refusing a line the book could not keep as it is.
#include "desk/book/book_format.h"

#include <algorithm>

#include "desk/book/book_error.h"
#include "desk/book/decimal.h"
#include "desk/book/fields.h"
#include "desk/book/shown_text.h"

namespace tsrdesk::book {

namespace {

constexpr std::string_view kFormatPrefix = "# tsrdesk appointments ";
constexpr std::string_view kKeepPast = "keep-past ";
constexpr std::string_view kForever = "forever";
// The longest a person may keep the past: a century covers any book's years.
constexpr int kMostKeepDays = 36525;
// The longest text of the first form: what the popup showed whole.
constexpr std::size_t kFirstFormTextChars = 36;

std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Editors on some systems begin a UTF-8 file with a byte-order mark. It says nothing here:
// it is passed over when reading, and never written.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Parsed<std::optional<int>> parse_keep_past(std::string_view value) {
    if (value == kForever) return std::optional<int>{};
    const bool digits = value.size() <= 5 && all_digits(value);
    const long days = digits ? decimal_value(value) : 0;
    if (!digits || days > kMostKeepDays)
        return Parsed<std::optional<int>>::refused("bad keep-past \"" + shown_text(value, 20) +
                                                   "\": give a number of days, 0 to " +
                                                   std::to_string(kMostKeepDays) + ", or forever");
    return std::optional<int>{static_cast<int>(days)};
}

bool needs_details_form(const Book& book) {
    if (book.keep_past_set()) return true;
    return std::any_of(book.appointments().begin(), book.appointments().end(),
                       [](const Appointment& a) {
                           return a.has_details() || (a.text.size() > kFirstFormTextChars &&
                                                      characters(a.text) > kFirstFormTextChars);
                       });
}

std::string format_book(const Book& book) {
    std::string text(needs_details_form(book) ? kBookHeaderWithDetails : kBookHeader);
    text += '\n';
    if (book.keep_past_set()) {
        text += kKeepPast;
        const auto days = book.keep_past();
        text += days ? std::to_string(*days) : std::string(kForever);
        text += '\n';
    }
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
    std::optional<std::optional<int>> keep_past;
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
            if (line == kBookHeader || line == kBookHeaderWithDetails) continue;
            if (line.substr(0, kFormatPrefix.size()) == kFormatPrefix)
                throw refuse("the book is written in format \"" +
                             shown_text(line.substr(kFormatPrefix.size()), 20) +
                             "\", which this tsrdesk does not know; a newer one wrote it");
            throw refuse("not a tsrdesk appointment book: its first line must be \"" +
                         std::string(kBookHeader) + "\"");
        }
        if (line.empty()) continue;
        if (line.starts_with(kKeepPast)) {
            if (keep_past) throw refuse("the book says keep-past twice");
            const auto days = parse_keep_past(line.substr(kKeepPast.size()));
            if (!days) throw refuse(days.why());
            keep_past = *days;
            continue;
        }
        auto a = parse_appointment(line);
        if (!a) throw refuse(a.why() + " (a line reads YYYY-MM-DD HH:MM RULE TEXT)");
        appointments.push_back(*std::move(a));
    }
    // parse_appointment takes only what the book can hold.
    Book book(std::move(appointments), Book::Checked{});
    if (keep_past) book.set_keep_past(*keep_past);
    return book;
}

}  // namespace tsrdesk::book
