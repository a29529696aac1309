// Content lines of an iCalendar file, unfolded, as libical's line reader gives them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::calendar {

// Whether a content line is a BEGIN line, as libical tells them: its name, up to the first
// ':' or ';', is BEGIN in any case. Every line that libical takes as a BEGIN is one.
bool is_begin_line(std::string_view line);

// Why a line at `depth` (the components open around it) is beyond what real calendars ever
// hold: components nested too deep, or too many parameters.
std::optional<std::string> beyond_bounds(std::string_view line, std::size_t depth);

// The component name of a BEGIN or END line: its value, in capitals.
std::string component_name(std::string_view line);

// The fault of an offset line inside a VTIMEZONE's STANDARD or DAYLIGHT part, if it is one.
std::optional<std::string> zone_offset_fault(std::string_view line, int line_number);

// Whether a line of a VEVENT is of a property that the book takes nothing from, written in a
// plain form that libical reads without fault whatever the rest of the file: DTSTAMP,
// CREATED, LAST-MODIFIED or DTEND as a date-time (DTEND also with a TZID of a zone's name),
// DESCRIPTION or LOCATION as text without parameters, SEQUENCE as a number. Such a line
// would change nothing that an import reads, so libical need not be given it.
bool changes_nothing_read(std::string_view line);

// Whether a line holds nothing but blanks and line ends, which libical passes over.
bool is_blank(const char* line);

// The line (1-based) on which the byte at `offset` stands.
int line_of_offset(std::string_view text, std::size_t offset);

}  // namespace tsrdesk::calendar
