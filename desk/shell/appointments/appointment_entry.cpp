// The form's fields made from an appointment and read back, each by the book's own parsers.
#include "desk/shell/appointments/appointment_entry.h"

#include "desk/book/details.h"
#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/shell/appointments/appointment_words.h"

namespace tsrdesk::shell {

using namespace std::chrono;
using book::Parsed;
using book::Repeat;

namespace {

// An all-day appointment's last day, or a timed one's end: a time of day when it ends within a
// day of its start, else the length after a "+".
std::string ends_of(const book::Appointment& a) {
    if (a.length.count() == 0) return {};
    if (a.all_day)
        return book::format_date(
            year_month_day{local_days{a.date} + floor<days>(book::length_of(a)) - days{1}});
    if (a.length >= days{1}) return "+" + book::format_duration(a.length);
    return book::format_time(end_time(a));
}

// The length that the Ends field gives: 0 when it is empty.
Parsed<minutes> length_of_entry(const AppointmentEntry& e) {
    if (e.ends.empty()) return minutes{0};
    if (e.all_day) {
        const auto last = book::parse_date(e.ends);
        const auto first = book::parse_date(e.date);
        if (!last) return Parsed<minutes>::refused(last.why());
        if (!first) return Parsed<minutes>::refused(first.why());
        if (*last < *first)
            return Parsed<minutes>::refused("its last day " + e.ends + " comes before its date");
        const days length = local_days{*last} - local_days{*first} + days{1};
        return length == days{1} ? minutes{0} : minutes{length};
    }
    if (e.ends.starts_with('+')) {
        const auto length = book::parse_duration(std::string_view(e.ends).substr(1));
        if (!length) return length;
        if (length->count() <= 0)
            return Parsed<minutes>::refused("give a length after the + (+45m, +1h30m, +2d)");
        return length;
    }
    const auto end = book::parse_time(e.ends);
    if (!end)
        return Parsed<minutes>::refused(end.why() + "; or give a length after a +, as +1h30m");
    const auto start = book::parse_time(e.time);
    if (!start) return Parsed<minutes>::refused(start.why());
    minutes length = hours{end->hour - start->hour} + minutes{end->minute - start->minute};
    if (length.count() <= 0) length += days{1};  // it ends on the next day
    return length;
}

}  // namespace

AppointmentEntry entry_of(const book::Appointment& a) {
    AppointmentEntry e;
    e.date = book::format_date(a.date);
    e.time = book::format_time(a.time);
    e.repeat = a.repeat;
    e.text = a.text;
    e.all_day = a.all_day;
    e.ends = ends_of(a);
    e.weekdays = book::format_weekdays(a.days);
    if (a.count > 0) e.times = std::to_string(a.count);
    if (a.until) e.until = book::format_date(*a.until);
    for (const year_month_day& d : a.except)
        e.left_out += (e.left_out.empty() ? "" : ",") + book::format_date(d);
    if (a.remind) e.reminder = book::format_duration(*a.remind);
    return e;
}

bool applies(const AppointmentEntry& entry, EntryField field) {
    switch (field) {
        case EntryField::Time:
            return !entry.all_day;
        case EntryField::Weekdays:
            return entry.repeat == Repeat::Weekly;
        case EntryField::Times:
        case EntryField::Until:
        case EntryField::LeftOut:
            return entry.repeat != Repeat::Once;
        default:
            return true;
    }
}

std::optional<std::string> field_refusal(const AppointmentEntry& e, EntryField field) {
    if (!applies(e, field)) return std::nullopt;
    const auto why = [](const auto& parsed) -> std::optional<std::string> {
        if (parsed) return std::nullopt;
        return parsed.why();
    };
    switch (field) {
        case EntryField::Date:
            return why(book::parse_date(e.date));
        case EntryField::Time:
            return why(book::parse_time(e.time));
        case EntryField::Text:
            return why(book::parse_text(e.text));
        case EntryField::Ends:
            return why(length_of_entry(e));
        case EntryField::Weekdays:
            if (e.weekdays.empty()) return std::nullopt;
            return why(book::parse_weekdays(e.weekdays));
        case EntryField::Times:
            if (e.times.empty()) return std::nullopt;
            return why(book::parse_count(e.times));
        case EntryField::Until:
            if (e.until.empty()) return std::nullopt;
            return why(book::parse_date(e.until));
        case EntryField::LeftOut:
            if (e.left_out.empty()) return std::nullopt;
            return why(book::parse_date_list(e.left_out));
        case EntryField::Reminder:
            if (e.reminder.empty()) return std::nullopt;
            return why(book::parse_duration(e.reminder));
        case EntryField::Repeat:
        case EntryField::AllDay:
            return std::nullopt;
    }
    return std::nullopt;
}

Parsed<book::Appointment> appointment_of(const AppointmentEntry& e,
                                         const book::Appointment& start) {
    for (std::size_t f = 0; f < kEntryFields; ++f)
        if (const auto why = field_refusal(e, static_cast<EntryField>(f)))
            return Parsed<book::Appointment>::refused(*why);
    book::Appointment a;
    a.date = *book::parse_date(e.date);
    a.all_day = e.all_day;
    if (!e.all_day) a.time = *book::parse_time(e.time);
    a.repeat = e.repeat;
    a.text = *book::parse_text(e.text);
    a.length = *length_of_entry(e);
    if (applies(e, EntryField::Weekdays) && !e.weekdays.empty())
        a.days = *book::parse_weekdays(e.weekdays);
    if (applies(e, EntryField::Times) && !e.times.empty()) a.count = *book::parse_count(e.times);
    if (applies(e, EntryField::Until) && !e.until.empty()) a.until = *book::parse_date(e.until);
    if (applies(e, EntryField::LeftOut) && !e.left_out.empty())
        a.except = *book::parse_date_list(e.left_out);
    if (!e.reminder.empty()) a.remind = *book::parse_duration(e.reminder);
    // What rang stays rung while the appointment falls as it did.
    if (a.date == start.date && a.time == start.time && a.all_day == start.all_day &&
        a.repeat == start.repeat && a.days == start.days)
        a.rang = start.rang;
    if (const auto why = book::appointment_refusal(a))
        return Parsed<book::Appointment>::refused(*why);
    return a;
}

}  // namespace tsrdesk::shell
