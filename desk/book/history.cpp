// Purging what has lain in the past longer than the book keeps it.
#include "desk/book/history.h"

#include <algorithm>

#include "desk/book/occurrence.h"

namespace tsrdesk::book {

using namespace std::chrono;

bool past_keeping(const Appointment& a, std::optional<int> keep_days, Moment now) {
    if (!a.rang || !keep_days) return false;
    const Moment last = Moment{local_days{*a.rang}} + hours{a.time.hour} + minutes{a.time.minute};
    if (last + length_of(a) + days{*keep_days} > now) return false;
    // It rang its last: no occurrence is left after the one that rang.
    return !next_occurrence(a, last);
}

bool has_purgeable(const Book& book, Moment now) {
    const auto keep = book.keep_past();
    return std::any_of(book.appointments().begin(), book.appointments().end(),
                       [&](const Appointment& a) { return past_keeping(a, keep, now); });
}

std::size_t purge_past(Book& book, Moment now) {
    const auto keep = book.keep_past();
    return book.remove_if([&](const Appointment& a) { return past_keeping(a, keep, now); });
}

}  // namespace tsrdesk::book
