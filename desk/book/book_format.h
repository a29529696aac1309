// The book's file: a header line, then one appointment a line as `tsrdesk list` prints them.
//
//   # tsrdesk appointments 2
//   keep-past 60
//   2026-12-24 09:30 weekly;days=tu,th;count=10;remind=10m Team meeting
//   2026-12-24 14:00 once;for=45m Dentist
//   2026-12-24 all-day yearly Ann's birthday
//
// UTF-8, lines ended by LF (a CR before it is taken too). Empty lines are skipped. A line
// "keep-past DAYS" or "keep-past forever" sets how long the book keeps what has rung its last.
// Every other line is "YYYY-MM-DD TIME RULE TEXT" (fields.h): a true calendar date of 1980 to
// 2099, a time 00:00 to 23:59 or all-day, a rule once, daily, except-fri-sat, weekly, monthly
// or yearly with its details (details.h), and the text after one blank, running to the end of
// the line.
//
// Form 1, which older tsrdesks read and write, is the same without details, keep-past and
// texts over 36 characters. A book is written in form 1 as long as it holds nothing more, so
// that an older tsrdesk still reads it; form 2 from the first detail on. Both are read.
#pragma once

#include <string>
#include <string_view>

#include "desk/book/book.h"
#include "desk/book/parsed.h"

namespace tsrdesk::book {

inline constexpr std::string_view kBookHeader = "# tsrdesk appointments 1";
inline constexpr std::string_view kBookHeaderWithDetails = "# tsrdesk appointments 2";

// The value of a keep-past line: a number of days, 0 to 36525, or nothing for "forever"; the
// reason when it is neither.
Parsed<std::optional<int>> parse_keep_past(std::string_view value);

// Whether `book` holds anything that form 1 has no room for.
bool needs_details_form(const Book& book);

// The file's text: the header and the appointments in time order.
std::string format_book(const Book& book);

// Reads a file's text; a UTF-8 byte-order mark at its start is passed over. An empty text is
// an empty book. Anything else that is not the header
// followed by appointment lines throws BookError "NAME:LINE: what is wrong".
Book parse_book(std::string_view text, const std::string& name);

}  // namespace tsrdesk::book
