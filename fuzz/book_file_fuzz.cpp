// Fuzz target: the appointment book's file reader on any text, and the occurrences of what it
// reads. A refusal (BookError) is an allowed answer; a crash, a sanitizer report, a hang, or a
// book that does not read back the same from the text it is written as is a finding.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "desk/book/book_error.h"
#include "desk/book/book_format.h"
#include "desk/book/occurrence.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_target.h"

namespace tsrdesk::fuzz {

void run_target(FuzzInput& in) {
    if (in.left() < 2) return;
    // The first two bytes choose the moment from which the occurrences are asked for.
    const int days = in.word();
    const auto rest = in.unread();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    book::Book b;
    try {
        b = book::parse_book(text, "fuzz.book");
    } catch (const book::BookError&) {
        return;
    }
    const std::string written = book::format_book(b);
    const book::Book again = book::parse_book(written, "written.book");
    check(again == b, "a book read from its own file text is not the same book");
    check(book::format_book(again) == written, "writing a book twice gives two texts");

    const book::Moment after =
        book::Moment{std::chrono::local_days{std::chrono::year{1980} / 1 / 1}} +
        std::chrono::days{days % (120 * 366)};
    for (const auto& a : b.appointments()) {
        const auto next = book::next_occurrence(a, after);
        if (next) check(*next > after, "the next occurrence is not after the moment asked for");
    }
    const auto coming = book::coming_occurrences(b, after, 255);
    check(coming.size() <= 255 && coming.size() <= b.size(), "more occurrences than asked for");
    for (std::size_t i = 1; i < coming.size(); ++i)
        check(coming[i - 1].when <= coming[i].when, "the coming occurrences are out of order");
}

}  // namespace tsrdesk::fuzz
