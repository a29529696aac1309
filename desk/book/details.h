// The details of an appointment beyond its date, time, rule and text, as people type them and
// as the book's line holds them after its rule: "weekly;days=tu,th;count=10;remind=10m".
//
//   days=tu,th            weekly on these weekdays (mo tu we th fr sa su)
//   count=10              the rule makes 10 occurrences
//   until=2027-03-01      none after this day
//   except=2027-01-05,..  these days are left out
//   for=1h30m             each occurrence lasts this long (an all-day one whole days: for=3d)
//   remind=10m            the popup rings this long before the start (remind=-9h: after it)
//   rang=2027-01-12       the occurrence of this day, and those before it, have rung
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "desk/book/appointment.h"
#include "desk/book/parsed.h"

namespace tsrdesk::book {

// "1d2h30m", "90m", "1h", "0m", a bare number of minutes ("10"), or any of them after a "-".
// Units in the order d, h, m, each at most once.
Parsed<std::chrono::minutes> parse_duration(std::string_view text);
// The form parse_duration reads: "1d2h30m", "10m", "0m", "-9h".
void append_duration(std::string& out, std::chrono::minutes length);
std::string format_duration(std::chrono::minutes length);

// "tu,th": two- or three-letter English names ("tue"), in any case and order, comma-separated.
Parsed<Weekdays> parse_weekdays(std::string_view text);
// "mo,tu,we": two letters each, Monday first.
std::string format_weekdays(Weekdays days);

// A count of occurrences, 1 to kMostOccurrences.
Parsed<int> parse_count(std::string_view text);
// Dates separated by commas, ascending and each once in the result.
Parsed<std::vector<std::chrono::year_month_day>> parse_date_list(std::string_view text);

// Reads the details after the rule's name (the text after its first ';') into `a`; the reason
// when one is not a detail of the book or its value is refused. Each at most once.
std::optional<std::string> parse_details(std::string_view text, Appointment& a);
// The details of `a` that differ from an appointment's plain values, each after a ';', in the
// order above; `with_rang` false leaves out the history mark.
void append_details(std::string& out, const Appointment& a, bool with_rang = true);

// Why the details of `a` do not fit each other or its rule, or nothing when they do.
std::optional<std::string> details_refusal(const Appointment& a);

// The weekdays `a` falls on: its days, or the weekday of its date when it names none.
Weekdays weekdays_of(const Appointment& a);

}  // namespace tsrdesk::book
