// The book's file: a header line, then one appointment a line as `tsrdesk list` prints them.
//
//   # tsrdesk appointments 1
//   2026-12-24 09:30 weekly Team meeting
//   2026-12-24 14:00 once Dentist
//
// UTF-8, lines ended by LF (a CR before it is taken too). Empty lines are skipped. Every
// other line is "YYYY-MM-DD HH:MM RULE TEXT" with a true calendar date of 1980 to 2099, a
// time 00:00 to 23:59, a rule once, daily, except-fri-sat, weekly, monthly or yearly, and the
// text after one blank, running to the end of the line, as the popup shows it.
#pragma once

#include <string>
#include <string_view>

#include "desk/book/book.h"

namespace tsrdesk::book {

inline constexpr std::string_view kBookHeader = "# tsrdesk appointments 1";

// The file's text: the header and the appointments in time order.
std::string format_book(const Book& book);

// Reads a file's text; a UTF-8 byte-order mark at its start is passed over. An empty text is
// an empty book. Anything else that is not the header
// followed by appointment lines throws BookError "NAME:LINE: what is wrong".
Book parse_book(std::string_view text, const std::string& name);

}  // namespace tsrdesk::book
