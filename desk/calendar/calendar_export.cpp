// VEVENTs written by libical, property by property, one event after another.
#include "desk/calendar/calendar_export.h"

#include <array>
#include <unordered_map>

#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/calendar/event_uid.h"
#include "desk/calendar/libical_handles.h"
#include "desk/calendar/repeat_rule.h"

namespace tsrdesk::calendar {

namespace {

using book::Repeat;

// How much of the text is handed on at a time.
constexpr std::size_t kPieceSize = 64 * 1024;

// The appointment's time on `date`: a floating date-time, or a date for an all-day one.
icaltimetype floating_time(const book::Appointment& a, std::chrono::year_month_day date) {
    icaltimetype t = icaltime_null_time();
    t.year = int(date.year());
    t.month = static_cast<int>(unsigned(date.month()));
    t.day = static_cast<int>(unsigned(date.day()));
    if (a.all_day) {
        t.is_date = 1;
    } else {
        t.hour = a.time.hour;
        t.minute = a.time.minute;
    }
    return t;
}

// The end of the occurrence on the appointment's date: a date-time, or the day after the last
// of an all-day one.
icaltimetype end_time(const book::Appointment& a) {
    using namespace std::chrono;
    const book::Moment end = a.start() + book::length_of(a);
    const local_days day = floor<days>(end);
    icaltimetype t = floating_time(a, year_month_day{day});
    if (!a.all_day) {
        t.hour = static_cast<int>((end - day) / hours{1});
        t.minute = static_cast<int>((end - day) % hours{1} / minutes{1});
    }
    return t;
}

// Whether the RRULE is the rule's alone, the same for every appointment of that rule.
bool plain_rule(const book::Appointment& a) {
    return a.days == 0 && a.count == 0 && !a.until;
}

// A VALARM that shows the text the reminder's time ahead of the start.
std::string alarm_lines(const book::Appointment& a) {
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description(a.text.c_str()));
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(static_cast<int>(-a.remind->count() * 60));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    const ComponentPtr owned(alarm);
    return take_libical_string(icalcomponent_as_ical_string_r(alarm));
}

// The lines libical writes for a property (folded, ended by CRLF); the property is freed.
std::string lines_of(icalproperty* property) {
    std::string lines = take_libical_string(icalproperty_as_ical_string_r(property));
    icalproperty_free(property);
    return lines;
}

// A component's BEGIN and END lines as libical writes them, around its properties and
// components: libical writes a component as its BEGIN line, each property, each component and
// its END line.
struct Frame {
    std::string begin;
    std::string end;
};

Frame frame_of(icalcomponent* component) {
    const ComponentPtr owned(component);
    const std::string lines = take_libical_string(icalcomponent_as_ical_string_r(component));
    const std::size_t end = lines.rfind("END:");
    return {lines.substr(0, end), lines.substr(end)};
}

// Writes VEVENTs as libical writes them in a calendar. The lines that are the same in many
// events (the stamp, the rules and their marks) are written by libical once and then copied.
class EventWriter {
  public:
    explicit EventWriter(icaltimetype stamp)
        : frame_(frame_of(icalcomponent_new(ICAL_VEVENT_COMPONENT))),
          stamp_(lines_of(icalproperty_new_dtstamp(stamp))) {
        for (std::size_t r = 1; r < rules_.size(); ++r) {
            const auto repeat = static_cast<Repeat>(r);
            book::Appointment plain;
            plain.repeat = repeat;
            rules_[r] = lines_of(icalproperty_new_rrule(rule_of_repeat(plain)));
            icalproperty* mark = icalproperty_new_x(std::string(book::repeat_name(repeat)).c_str());
            icalproperty_set_x_name(mark, kBookRepeatProperty);
            marks_[r] = lines_of(mark);
        }
    }

    // UID, DTSTAMP, DTSTART, DTEND (for an all-day or a timed one with a length), SUMMARY
    // and, for a repeating appointment, RRULE, EXDATEs and the mark of a rule that calendar
    // programs repeat otherwise; a VALARM for a reminder.
    void write(const book::Appointment& a, const std::string& uid, std::string& out) const {
        out += frame_.begin;
        out += lines_of(icalproperty_new_uid(uid.c_str()));
        out += stamp_;
        out += lines_of(icalproperty_new_dtstart(floating_time(a, a.date)));
        if (a.all_day || a.length.count() > 0) out += lines_of(icalproperty_new_dtend(end_time(a)));
        out += lines_of(icalproperty_new_summary(a.text.c_str()));
        if (a.repeat != Repeat::Once) {
            const auto r = static_cast<std::size_t>(a.repeat);
            out += plain_rule(a) ? rules_[r] : lines_of(icalproperty_new_rrule(rule_of_repeat(a)));
            for (const auto& day : a.except)
                out += lines_of(icalproperty_new_exdate(floating_time(a, day)));
            if (calendars_repeat_otherwise(a.repeat, a.date)) out += marks_[r];
        }
        if (a.remind) out += alarm_lines(a);
        out += frame_.end;
    }

  private:
    Frame frame_;
    std::string stamp_;
    std::array<std::string, 6> rules_;  // by Repeat
    std::array<std::string, 6> marks_;
};

}  // namespace

void write_calendar(const book::Book& book, std::time_t stamp, const CalendarSink& write) {
    // The calendar's own lines come from libical as for a calendar without events; each event
    // is written in turn, so that the whole never stands in memory as libical's objects.
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar,
                               icalproperty_new_prodid("-//tsrdesk//appointment book//EN"));
    const Frame frame = frame_of(calendar);
    const EventWriter events(
        icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone()));
    std::string text = frame.begin;
    std::unordered_map<std::string, int> copies;
    copies.reserve(book.size());
    for (const book::Appointment& a : book.appointments()) {
        std::string uid = event_uid(a, 1);
        if (const int copy = ++copies[uid]; copy > 1) uid = event_uid(a, copy);
        events.write(a, uid, text);
        if (text.size() >= kPieceSize) {
            write(text);
            text.clear();
        }
    }
    text += frame.end;
    write(text);
}

std::string write_calendar(const book::Book& book, std::time_t stamp) {
    std::string text;
    write_calendar(book, stamp, [&text](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace tsrdesk::calendar
