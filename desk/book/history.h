// The book's history: an appointment that has rung its last (a once appointment that rang, a
// repeating one whose count or end day is done) stays in the book as past, so that views can
// show what was, until it has lain in the past as long as the book keeps it (keep-past).
#pragma once

#include <cstddef>

#include "desk/book/book.h"

namespace tsrdesk::book {

// Whether `a` is kept as past no longer at `now`: it has rung its last occurrence, which
// ended more than `keep_days` days before `now` (nothing: kept for ever).
bool past_keeping(const Appointment& a, std::optional<int> keep_days, Moment now);

// Whether `book` holds anything to purge at `now`, and purging it; how many went.
bool has_purgeable(const Book& book, Moment now);
std::size_t purge_past(Book& book, Moment now);

}  // namespace tsrdesk::book
