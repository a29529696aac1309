// The file read by libical, its events made appointments, and the appointments merged.
#include "desk/calendar/calendar_import.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "desk/book/fields.h"
#include "desk/calendar/event_time.h"
#include "desk/calendar/ics_document.h"

namespace tsrdesk::calendar {

namespace {

// The occurrences that VEVENTs with a RECURRENCE-ID change, so that their repeating event is
// refused while such a change is still to come.
ChangedOccurrences changed_occurrences(const IcsDocument& document, const LocalZone& local) {
    ChangedOccurrences changed;
    for (const CalendarEvent& e : document.changing_events()) {
        icalproperty* id = icalcomponent_get_first_property(e.event, ICAL_RECURRENCEID_PROPERTY);
        const EventTime time = read_event_time(id, icalproperty_get_recurrenceid(id), e.calendar);
        // A time that cannot be placed leaves nothing out.
        if (const auto when = local_moment(time, local))
            changed[icalcomponent_get_uid(e.event)].push_back(*when);
    }
    return changed;
}

// About how many events `text` holds, to make room for their appointments at once: growing the
// list as they come would for a while hold it twice, and a calendar of 100,000 events is
// mostly appointments besides its own text. Lines spelled otherwise (in lower case) only make
// the estimate low.
std::size_t events_in(std::string_view text) {
    constexpr std::string_view kBegin = "BEGIN:VEVENT";
    std::size_t events = 0;
    for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
         at = text.find(kBegin, at + kBegin.size()))
        ++events;
    return events;
}

}  // namespace

CalendarImport read_calendar(std::string_view text, const std::string& name, std::time_t now) {
    IcsDocument document(text, name);
    LocalZone local;
    ZoneGaps gaps(local);
    const book::Moment local_now = local.moment_at(now);
    ChangedOccurrences changed;
    std::unordered_set<std::string> series;
    EventContext context{local, gaps, now, local_now, changed, document, series};
    CalendarImport result;
    const std::size_t events = events_in(text);
    result.appointments.reserve(events);
    // Each event is taken as soon as it has been read. That is its outcome for good unless a
    // VTIMEZONE came after it, or a VEVENT changes an occurrence of another (which may have
    // come before it): then every event is taken again once the whole file is known.
    bool whole_file_known = false;
    const auto take = [&](const CalendarEvent& e) {
        ++result.events;
        if (!whole_file_known)
            if (const char* uid = icalcomponent_get_uid(e.event);
                uid && icalcomponent_get_first_property(e.event, ICAL_RRULE_PROPERTY))
                series.insert(uid);
        if (!whole_file_known &&
            (document.zones_came_late() || !document.changing_events().empty()))
            return;
        EventOutcome outcome = import_event(e, context);
        if (outcome.appointment)
            result.appointments.push_back(std::move(*outcome.appointment));
        else if (!outcome.refusal.empty())
            result.refused.push_back(std::move(outcome));
    };
    document.read(take);
    if (document.zones_came_late() || !document.changing_events().empty()) {
        whole_file_known = true;
        result = {};
        result.appointments.reserve(events);
        changed = changed_occurrences(document, local);
        document.read_events_again(take);
    }
    return result;
}

namespace {

// What makes an event the same appointment: its line without the marks of what rang.
std::string identity(const book::Appointment& a) {
    std::string line;
    book::append_appointment(line, a, a.date);
    return line;
}

}  // namespace

MergeOutcome merge_into(book::Book& book, std::vector<book::Appointment> incoming) {
    std::unordered_map<std::string, std::size_t> unmatched;  // the book's appointments, as lines
    unmatched.reserve(book.size());
    for (const book::Appointment& a : book.appointments())
        ++unmatched[identity(a)];
    MergeOutcome outcome;
    std::vector<book::Appointment>& added = outcome.added;
    added.reserve(incoming.size());
    for (book::Appointment& a : incoming) {
        const auto there = unmatched.empty() ? unmatched.end() : unmatched.find(identity(a));
        if (there != unmatched.end() && there->second > 0) {
            --there->second;
            outcome.already_there.push_back(std::move(a));
        } else {
            if (const auto why = book::appointment_refusal(a)) throw std::invalid_argument(*why);
            added.push_back(std::move(a));
        }
    }
    // Each one has moved on: the list's room goes before the book is made.
    incoming = {};
    // Listed in time order, those of one minute in the file's order.
    added = book::in_time_order(std::move(added));
    // The book ends up as if they were added one by one after its own: a book made of both
    // lists sorts them once, keeping each minute's appointments in that order, where adding
    // each into place would move the book's later appointments once for every one added.
    std::vector<book::Appointment> both;
    both.reserve(book.size() + added.size());
    both.insert(both.end(), book.appointments().begin(), book.appointments().end());
    both.insert(both.end(), added.begin(), added.end());
    book = book::Book(std::move(both), book::Book::Checked{});
    return outcome;
}

}  // namespace tsrdesk::calendar
