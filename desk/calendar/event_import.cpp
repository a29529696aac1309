// The checks by which an event becomes an appointment, each refusal saying what the book lacks.
#include "desk/calendar/event_import.h"

#include <strings.h>

#include <algorithm>

#include "desk/book/details.h"
#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/book/shown_text.h"
#include "desk/calendar/event_details.h"
#include "desk/calendar/event_time.h"
#include "desk/calendar/repeat_rule.h"

namespace tsrdesk::calendar {

using namespace std::chrono;
using book::Repeat;

namespace {

year_month_day date_of(const icaltimetype& t) {
    return year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                          day{static_cast<unsigned>(t.day)}};
}

std::string label_of(const char* summary, const std::optional<EventTime>& start) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + text.
    std::string label = "(no SUMMARY)";
    if (summary && *summary) {
        label = "\"";
        label += book::shown_text(summary, 40);
        label += '"';
    }
    label += ' ';
    label += start ? describe(*start) : "(no start)";
    return label;
}

std::string year_refusal(int y) {
    return "it falls in the year " + std::to_string(y) + "; the book holds the years " +
           std::to_string(book::kFirstYear) + " to " + std::to_string(book::kLastYear);
}

bool in_book_years(int y) {
    return y >= book::kFirstYear && y <= book::kLastYear;
}

// The value of the export's mark of the book's own rule, if the event has one.
std::string book_repeat_mark(icalcomponent* event) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name && strcasecmp(name, kBookRepeatProperty) == 0)
            return std::string(text_of(icalproperty_get_x(p)));
    }
    return {};
}

// The earliest of `times` still to come, as the file gives it.
template <typename Read>
std::optional<std::string> first_to_come(icalcomponent* event, icalproperty_kind kind,
                                         icalcomponent* calendar, const EventContext& context,
                                         Read read) {
    for (icalproperty* p = icalcomponent_get_first_property(event, kind); p != nullptr;
         p = icalcomponent_get_next_property(event, kind)) {
        const EventTime time = read_event_time(p, read(p), calendar);
        const auto local = local_moment(time, context.local);
        if (!local || *local >= context.local_now) return describe(time);
    }
    return std::nullopt;
}

icaltimetype rdate_time(icalproperty* p) {
    const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
    return icaltime_is_null_time(value.time) ? value.period.start : value.time;
}

// Why the local day of a repeating zoned event does not follow its own day as the rule needs.
std::optional<std::string> shifted_day_refusal(Repeat repeat, year_month_day own,
                                               year_month_day local) {
    if (own == local) return std::nullopt;
    const bool month_changes = own.month() != local.month();
    const bool february_end =
        month_changes && ((own.month() == February && local.month() == March) ||
                          (own.month() == March && local.month() == February));
    if ((repeat == Repeat::Monthly && (month_changes || local.day() > day{28})) ||
        (repeat == Repeat::Yearly && (february_end || calendars_repeat_otherwise(repeat, local))))
        return "in local time it falls on " + book::format_date(local) +
               ", a day that the book's rule would not keep in step with its own";
    return std::nullopt;
}

// `set` with each weekday moved on by `shift` days.
book::Weekdays shifted_weekdays(book::Weekdays set, days shift) {
    book::Weekdays moved = 0;
    for (unsigned w = 0; w < 7; ++w)
        if (set & book::weekday_bit(weekday{w}))
            moved = static_cast<book::Weekdays>(moved | book::weekday_bit(weekday{w} + shift));
    return moved;
}

std::string otherwise_refusal(Repeat repeat, year_month_day date) {
    if (repeat == Repeat::Monthly)
        return "it repeats monthly on day " + std::to_string(unsigned(date.day())) +
               ": calendars leave out the months without that day, while the book would ring "
               "on the month's last day and keep that day from then on";
    return "it repeats yearly on 29 February: calendars ring it in leap years only, while the "
           "book would ring on 28 February in the other years and keep that day from then on";
}

}  // namespace

EventOutcome import_event(const CalendarEvent& event, EventContext& context) {
    icalcomponent* ev = event.event;
    const char* summary = icalcomponent_get_summary(ev);
    std::optional<EventTime> start;
    if (icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY))
        start = read_event_time(dtstart, icalproperty_get_dtstart(dtstart), event.calendar);
    EventOutcome outcome{event.line, {}, std::nullopt, {}};
    // The label is made only for a refusal, which names the event by it.
    const auto refuse = [&](std::string why) {
        outcome.label = label_of(summary, start);
        outcome.refusal = std::move(why);
        return outcome;
    };

    if (!event.complaints.empty()) {
        const LibicalComplaint& c = event.complaints.front();
        return refuse(c.exact
                          ? "libical cannot read line " + std::to_string(c.line) + ": " + c.message
                          : "libical cannot read all of it: " + c.message);
    }
    if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
        // A cancelled occurrence of a repeating event is that event's left-out day.
        const char* uid = icalcomponent_get_uid(ev);
        if (icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) && uid &&
            context.series.contains(uid))
            return outcome;
        return refuse("it is cancelled (STATUS:CANCELLED)");
    }
    if (!start) return refuse("it has no start (DTSTART)");
    if (start->zone_unknown && start->zone_name.empty())
        return refuse(
            "its TZID is empty: it names no time zone, neither one defined in the file "
            "(VTIMEZONE) nor one that libical knows");
    if (start->zone_unknown)
        return refuse("its time zone \"" + start->zone_name +
                      "\" is neither defined in the file (VTIMEZONE) nor one that libical knows");
    if (const auto fault = context.document.zone_fault(start->zone))
        return refuse("its time zone \"" + start->zone_name + "\" is broken: " + *fault);
    if (!is_true_date(*start)) return refuse("its start is not a true date and time of day");
    if (!in_book_years(start->wall.year)) return refuse(year_refusal(start->wall.year));
    const std::optional<std::time_t> instant = instant_of(*start);
    const auto local = local_moment(*start, context.local, instant);
    const local_days local_day = floor<days>(*local);
    const year_month_day local_date{local_day};
    if (!in_book_years(int(local_date.year()))) return refuse(year_refusal(int(local_date.year())));
    if (!summary || !*summary) return refuse("it has no SUMMARY, the text the popup would show");
    const auto text = book::parse_text(summary, "its SUMMARY");
    if (!text) return refuse(text.why());

    if (const auto extra =
            first_to_come(ev, ICAL_RDATE_PROPERTY, event.calendar, context, rdate_time))
        return refuse("it also rings on " + *extra +
                      " (RDATE); the book holds one start for an appointment");
    const minutes time_of_day = floor<minutes>(*local - local_day);
    book::Appointment a{
        local_date,
        {static_cast<int>(time_of_day.count() / 60), static_cast<int>(time_of_day.count() % 60)},
        Repeat::Once,
        *text};
    a.all_day = start->wall.is_date != 0;
    const PlacedStart placed{*start, instant, *local};
    const auto length = event_length(event, placed, context.local);
    if (!length) return refuse(length.why());
    a.length = *length;
    const auto reminder =
        event_reminder(ev, event.calendar, placed, book::length_of(a), context.local);
    if (!reminder) return refuse(reminder.why());
    a.remind = *reminder;

    const int rules = icalcomponent_count_properties(ev, ICAL_RRULE_PROPERTY);
    icalproperty* recurrence_id = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY);
    if (recurrence_id &&
        (rules > 0 || icalproperty_get_first_parameter(recurrence_id, ICAL_RANGE_PARAMETER)))
        return refuse(
            "it changes this and the later occurrences of a repeating event; the book "
            "holds no such changes");
    if (rules > 1) return refuse("it has more than one RRULE; the book holds one repeat rule");
    if (rules == 1) {
        const icalrecurrencetype rule =
            icalproperty_get_rrule(icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY));
        const year_month_day own_date = date_of(start->wall);
        const auto mapped = repeat_of_rule(rule, own_date);
        if (!mapped) return refuse(mapped.why());
        a.repeat = mapped->repeat;
        a.days = mapped->days;
        a.count = mapped->count;
        const bool marked =
            start->zone == nullptr && book_repeat_mark(ev) == book::repeat_name(a.repeat);
        if (!marked && calendars_repeat_otherwise(a.repeat, own_date))
            return refuse(otherwise_refusal(a.repeat, own_date));
        // A zone may move the days to other local ones: weekdays move with them.
        const days shift = local_day - local_days{own_date};
        if (start->zone != nullptr) {
            if (a.repeat == Repeat::ExceptFriSat || a.repeat == Repeat::Weekly) {
                if (shift.count() != 0 && (a.repeat == Repeat::ExceptFriSat || a.days != 0)) {
                    a.days = shifted_weekdays(book::weekdays_of(a), shift);
                    a.repeat = Repeat::Weekly;
                }
            } else if (const auto why = shifted_day_refusal(a.repeat, own_date, local_date)) {
                return refuse(*why);
            }
            const Repeat sampled = a.days != 0 ? Repeat::Daily : a.repeat;
            if (!context.gaps.steady(start->zone, *instant, sampled, context.now))
                return refuse("its time zone " + start->zone_name +
                              " changes to and from summer time on other days than the local "
                              "one, so its local time would move; the book holds one time");
        }
        if (mapped->until) {
            a.until = until_day(*mapped->until, placed, context.local, shift);
            if (*a.until < a.date) return refuse("its RRULE ends (UNTIL) before the event begins");
        }
        // The days it leaves out, and those that other VEVENTs change (they come in as once
        // appointments of their own).
        a.except = left_out_days(ev, event.calendar, context.local, shift);
        if (const char* uid = icalcomponent_get_uid(ev))
            if (const auto changed = context.changed.find(uid); changed != context.changed.end())
                for (const book::Moment& when : changed->second)
                    a.except.push_back(year_month_day{floor<days>(when)});
        std::sort(a.except.begin(), a.except.end());
        a.except.erase(std::unique(a.except.begin(), a.except.end()), a.except.end());
        std::erase_if(a.except, [](const year_month_day& d) { return book::date_refusal(d); });
    }
    if (const auto why = book::appointment_refusal(a)) return refuse(*why);
    outcome.appointment = std::move(a);
    return outcome;
}

}  // namespace tsrdesk::calendar
