// The fields of the appointment form as a person types them, made from an appointment and
// read back into one: each field's text, its check, and which fields the rule leaves no room for.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "desk/book/appointment.h"
#include "desk/book/parsed.h"

namespace tsrdesk::shell {

// In the order the form shows them and Enter walks through them.
enum class EntryField {
    Date,
    Time,
    Repeat,
    Text,
    AllDay,
    Ends,
    Weekdays,
    Times,
    Until,
    LeftOut,
    Reminder,
};
inline constexpr std::size_t kEntryFields = 11;

// The form's values: the typed fields in UTF-8, the rule and all-day as chosen.
struct AppointmentEntry {
    std::string date, time;
    book::Repeat repeat = book::Repeat::Once;
    std::string text;
    bool all_day = false;
    std::string ends;      // HH:MM, or +LENGTH; for an all-day one its last day; empty: none
    std::string weekdays;  // tu,th; empty: the date's
    std::string times;     // how many occurrences; empty: no count
    std::string until;     // the last day; empty: none
    std::string left_out;  // days, comma-separated
    std::string reminder;  // a length before the start; empty: none
    friend bool operator==(const AppointmentEntry&, const AppointmentEntry&) = default;
};

// The fields of `a` as the form shows them.
AppointmentEntry entry_of(const book::Appointment& a);

// Whether `field` means anything for the entry's rule and all-day: the time not for an all-day
// one, the weekdays for a weekly rule only, the count, end day and left-out days for a
// repeating one.
bool applies(const AppointmentEntry& entry, EntryField field);

// Why the field's text cannot stand, or nothing when it can (an empty optional field can).
std::optional<std::string> field_refusal(const AppointmentEntry& entry, EntryField field);

// The appointment the entry makes, or why the book cannot hold it. The fields that do not apply
// are left out. What `start` has rung stays marked only while its date, time and rule stay
// as they were.
book::Parsed<book::Appointment> appointment_of(const AppointmentEntry& entry,
                                               const book::Appointment& start);

}  // namespace tsrdesk::shell
