// Dates, times, repeat rules and appointment lines as people type and read them:
// "2026-12-24", "09:30", "except-fri-sat", "2026-12-24 09:30 weekly Team meeting",
// "2026-12-24 all-day yearly;remind=-9h Ann's birthday" (details.h names the details).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "desk/book/appointment.h"
#include "desk/book/parsed.h"

namespace tsrdesk::book {

// What the time field of a line holds for an appointment that lasts all day.
inline constexpr std::string_view kAllDay = "all-day";

// YYYY-MM-DD, a true calendar date from kFirstYear to kLastYear.
Parsed<std::chrono::year_month_day> parse_date(std::string_view text);
// HH:MM or H:MM, 00:00 to 23:59.
Parsed<TimeOfDay> parse_time(std::string_view text);
// once, daily, except-fri-sat, weekly, monthly, yearly.
Parsed<Repeat> parse_repeat(std::string_view text);
// A new appointment's text, with_stand_ins: one of at most kMaxTextChars characters that the
// PC shows (text_refusal) and that is more than blanks. `what` names it in a refusal.
Parsed<std::string> parse_text(std::string_view text, std::string_view what = "the text");
// "YYYY-MM-DD TIME RULE TEXT": one or more blanks between date, time and rule, one blank
// before the text, which runs to the end of the line. TIME is HH:MM or all-day; RULE is a
// rule's name, followed by its details after ';' (details.h). The text is taken
// with_stand_ins; a text of blanks, which an older tsrdesk took, is read as it stands.
Parsed<Appointment> parse_appointment(std::string_view line);

std::string format_date(std::chrono::year_month_day date);
std::string format_time(TimeOfDay time);
// "YYYY-MM-DD HH:MM".
std::string format_moment(Moment moment);
std::string_view repeat_name(Repeat repeat);
// The form parse_appointment reads.
std::string format_appointment(const Appointment& a);
// The same forms appended to `out`, for texts of many lines.
void append_date(std::string& out, std::chrono::year_month_day date);
void append_time(std::string& out, TimeOfDay time);
void append_appointment(std::string& out, const Appointment& a);
// The line of `a` as it stands on `date`, where a repeating appointment comes next, without
// its history mark (rang=), as `tsrdesk list` shows it.
void append_appointment(std::string& out, const Appointment& a, std::chrono::year_month_day date);
// Why the book cannot hold `a`, or nothing when it can: its date, time, rule, details and
// text checked as the parsers check them.
std::optional<std::string> appointment_refusal(const Appointment& a);
// Why `date` is no date of the book (parse_date's reason), or nothing when it is one.
std::optional<std::string> date_refusal(std::chrono::year_month_day date);

// All rule names, "once, daily, ... or yearly", for messages and help.
std::string repeat_names();

}  // namespace tsrdesk::book
