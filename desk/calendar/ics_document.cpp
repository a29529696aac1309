// Drives libical's parser line by line, so that each fault it finds can be given its line, and
// component by component, so that each event can be looked at and freed before the next.
//
// A VCALENDAR's own lines go to one parser, and each component in it (an event, a zone, a
// to-do) to a parser of its own, which gives it back whole when its END line comes: libical
// writes nothing of a component's parent into it, so it reads a component alone as it would
// within the calendar.
#include "desk/calendar/ics_document.h"

#include <algorithm>
#include <memory>

#include "desk/book/shown_text.h"
#include "desk/calendar/calendar_error.h"
#include "desk/calendar/chunk_source.h"
#include "desk/calendar/component_faults.h"
#include "desk/calendar/content_line.h"

namespace tsrdesk::calendar {

namespace {

constexpr const char* kOutsideMessage = "this line is outside of BEGIN:VCALENDAR ... END:VCALENDAR";

struct LineFree {
    void operator()(char* line) const { icalmemory_free_buffer(line); }
};
using LinePtr = std::unique_ptr<char, LineFree>;

std::string located(const std::string& name, int line, const std::string& message) {
    return name + ":" + std::to_string(line) + ": " + message;
}

// The kind of component that libical makes of a BEGIN line (ICAL_NO_COMPONENT when it takes
// the line for no BEGIN line).
icalcomponent_kind kind_begun_by(const char* line) {
    const ParserPtr probe(icalparser_new());
    if (!probe) return ICAL_NO_COMPONENT;
    std::string begin(line);
    icalparser_add_line(probe.get(), begin.data());
    if (icalparser_get_state(probe.get()) != ICALPARSER_BEGIN_COMP) return ICAL_NO_COMPONENT;
    std::string end = "END:X";
    const ComponentPtr made(icalparser_add_line(probe.get(), end.data()));
    return made ? icalcomponent_isa(made.get()) : ICAL_NO_COMPONENT;
}

// Keeps libical from treating malformed data as fatal while a file is read, and restores the
// settings that the rest of the program may have chosen.
class LenientErrors {
  public:
    LenientErrors()
        : fatal_(icalerror_get_errors_are_fatal()),
          malformed_(icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR)) {
        icalerror_set_errors_are_fatal(0);
        icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    }
    ~LenientErrors() {
        icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, malformed_);
        icalerror_set_errors_are_fatal(fatal_);
    }
    LenientErrors(const LenientErrors&) = delete;
    LenientErrors& operator=(const LenientErrors&) = delete;

  private:
    int fatal_;
    icalerrorstate malformed_;
};

}  // namespace

// One reading of the whole text. The first learns everything: the faults of the file, the
// calendars' zones, the events that change others; a later one gives the events again.
class IcsDocument::Reading {
  public:
    Reading(IcsDocument& document, bool first, const EventHandler& on_event)
        : document_(document), first_(first), on_event_(on_event) {}

    void run() {
        ChunkSource source(document_.text_);
        const ParserPtr reader = new_parser();
        icalparser_set_gen_data(reader.get(), &source);
        int content_line_start = 1;
        while (const LinePtr held{icalparser_get_line(reader.get(), &ChunkSource::next)}) {
            const int line_number = content_line_start;
            // The piece read ahead, if any, begins the next content line.
            content_line_start = source.line_of_last_piece();
            if (!is_blank(held.get())) take(held.get(), line_number);
        }
        if (first_) end_of_text();
    }

  private:
    struct Open {
        int line;
        std::string name;   // VEVENT, as its BEGIN line gives it
        bool in_part;       // read by the parser of a calendar's component, not the root's
        std::size_t index;  // of its ComponentLines, in BEGIN order
    };

    std::vector<ComponentLines>& lines_of(const Open& o) {
        return o.in_part ? part_lines_ : root_lines_;
    }

    void take(char* line, int line_number) {
        // Outside of every component only a BEGIN line makes sense. Others are not given to
        // libical, which would print a warning of its own for a stray END line.
        if (open_.empty() && !is_begin_line(line)) {
            if (first_) line_faults_.push_back({line_number, kOutsideMessage});
            return;
        }
        if (const auto why = beyond_bounds(line, open_.size()))
            throw CalendarError(located(document_.name_, line_number, *why));
        if (first_) note_zone_offset(line, line_number);
        // An event's plain DTSTAMP, DESCRIPTION and the like take libical much of its time
        // and give the book nothing; a plain DTEND is kept for the importer to read.
        if (open_.size() == 2 && open_.back().in_part && open_.back().name == "VEVENT" &&
            changes_nothing_read(line)) {
            if (std::string_view(line).starts_with("DTEND")) plain_end_ = line;
            return;
        }
        const Fed fed = feed(line);
        if (first_) note_misnamed_end(fed.state, line, line_number);
        follow(fed, line, line_number);
        if (fed.finished && fed.in_part) finish_part(ComponentPtr(fed.finished));
        if (fed.finished && !fed.in_part) finish_root(ComponentPtr(fed.finished));
    }

    [[nodiscard]] ParserPtr new_parser() const {
        ParserPtr parser(icalparser_new());
        if (!parser) throw CalendarError(document_.name_ + ": libical could not start its parser");
        return parser;
    }

    // What libical made of a line.
    struct Fed {
        icalcomponent* finished;  // the component that the line ended, if it was its parser's
        icalparser_state state;
        bool in_part;  // read by the parser of a calendar's component
    };

    Fed feed(char* line) {
        icalparser* parser = parser_for(line);
        icalcomponent* finished = icalparser_add_line(parser, line);
        icalparser_state state = icalparser_get_state(parser);
        if (parser == part_parser_.get() && open_.size() == 1 && state != ICALPARSER_BEGIN_COMP) {
            // libical takes the line for no BEGIN line: it is one of the calendar's own.
            part_parser_.reset();
            parser = root_parser_.get();
            finished = icalparser_add_line(parser, line);
            state = icalparser_get_state(parser);
        }
        return {finished, state, parser == part_parser_.get()};
    }

    // An offset line of a VTIMEZONE's STANDARD or DAYLIGHT part that is no offset.
    void note_zone_offset(const char* line, int line_number) {
        if (open_.size() < 2) return;
        const Open& zone = open_[open_.size() - 2];
        if (zone.name != "VTIMEZONE" ||
            (open_.back().name != "STANDARD" && open_.back().name != "DAYLIGHT"))
            return;
        auto& fault = lines_of(zone)[zone.index].zone_fault;
        if (!fault) fault = zone_offset_fault(line, line_number);
    }

    // libical ends the innermost component whatever the END line names.
    void note_misnamed_end(icalparser_state state, const char* line, int line_number) {
        if ((state != ICALPARSER_END_COMP && state != ICALPARSER_SUCCESS) || open_.empty()) return;
        const std::string component = component_name(line);
        if (component != open_.back().name)
            line_faults_.push_back(
                {line_number, "END:" + book::shown_text(component, 40) +
                                  " ends BEGIN:" + book::shown_text(open_.back().name, 40) +
                                  " of line " + std::to_string(open_.back().line)});
    }

    // The components open after the line, as libical's state tells them.
    void follow(const Fed& fed, const char* line, int line_number) {
        switch (fed.state) {
            case ICALPARSER_BEGIN_COMP: {
                std::vector<ComponentLines>& lines = fed.in_part ? part_lines_ : root_lines_;
                open_.push_back({line_number, component_name(line), fed.in_part, lines.size()});
                lines.push_back({line_number, {}, {}});
                break;
            }
            case ICALPARSER_END_COMP:
                if (!open_.empty()) open_.pop_back();
                break;
            case ICALPARSER_SUCCESS:
                // The parser's component has ended, and with it every one inside it.
                while (!open_.empty() && open_.back().in_part == fed.in_part)
                    open_.pop_back();
                break;
            case ICALPARSER_ERROR:
                if (open_.empty()) {
                    if (first_) line_faults_.push_back({line_number, kOutsideMessage});
                } else {
                    lines_of(open_.back())[open_.back().index].faulty_lines.push_back(line_number);
                }
                break;
            case ICALPARSER_IN_PROGRESS:
                break;
        }
    }

    // The parser that reads `line`: a new one for a BEGIN line at the top, or within a
    // VCALENDAR for each of its components; else the one reading the innermost component.
    icalparser* parser_for(const char* line) {
        if (open_.empty()) {
            root_parser_ = new_parser();
            root_lines_.clear();
            const bool calendar = kind_begun_by(line) == ICAL_VCALENDAR_COMPONENT;
            calendar_ = nullptr;
            if (calendar) begin_calendar();
            return root_parser_.get();
        }
        if (open_.size() == 1 && calendar_ && is_begin_line(line)) {
            part_parser_ = new_parser();
            part_lines_.clear();
            plain_end_.clear();
            return part_parser_.get();
        }
        return open_.back().in_part ? part_parser_.get() : root_parser_.get();
    }

    void begin_calendar() {
        if (first_) {
            document_.calendars_.emplace_back(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
            calendar_ = document_.calendars_.back().get();
        } else {
            calendar_ = document_.calendars_[calendars_seen_].get();
        }
        ++calendars_seen_;
        events_seen_ = false;
        part_faults_.clear();
    }

    // A component of a VCALENDAR, read whole.
    void finish_part(ComponentPtr part) {
        ComponentFindings found;
        sort_faults(part.get(), calendar_, false, part_lines_, found);
        for (CalendarEvent& e : found.events) {
            if (e.event == part.get()) e.plain_end = plain_end_;
            on_event_(e);
        }
        events_seen_ = events_seen_ || !found.events.empty();
        if (!first_) return;
        part_faults_.insert(part_faults_.end(), found.file_faults.begin(), found.file_faults.end());
        document_.zone_faults_.merge(found.zone_faults);
        bool keep = false;
        for (const CalendarEvent& e : found.events)
            if (icalcomponent_get_first_property(e.event, ICAL_RECURRENCEID_PROPERTY) &&
                icalcomponent_get_uid(e.event)) {
                document_.changing_events_.push_back(e);
                keep = true;
            }
        if (icalcomponent_isa(part.get()) == ICAL_VTIMEZONE_COMPONENT) {
            // The calendar holds its zones, where TZIDs are looked up, from here on.
            document_.zones_came_late_ = document_.zones_came_late_ || events_seen_;
            icalcomponent_add_component(calendar_, part.release());
        } else if (keep) {
            document_.kept_.push_back(std::move(part));
        }
    }

    // A component at the top of the file, read whole: a VCALENDAR with its own properties, or
    // anything else with all it holds.
    void finish_root(ComponentPtr root) {
        if (!first_) return;
        any_root_ = true;
        const int root_line = root_lines_.empty() ? 0 : root_lines_.front().begin_line;
        const icalcomponent_kind kind = icalcomponent_isa(root.get());
        ComponentFindings found;
        if (kind != ICAL_VCALENDAR_COMPONENT) {
            const std::string_view kind_name = text_of(icalcomponent_kind_to_string(kind));
            found.file_faults.push_back(
                {root_line, (kind_name.empty() ? std::string("a component")
                                               : "a " + book::shown_text(kind_name, 40)) +
                                " outside of a VCALENDAR"});
        } else if (icalproperty* version =
                       icalcomponent_get_first_property(root.get(), ICAL_VERSION_PROPERTY)) {
            const char* v = icalproperty_get_version(version);
            if (v && std::string_view(v) != "2.0")
                found.file_faults.push_back({root_line, "this is iCalendar version " +
                                                            book::shown_text(v, 20) +
                                                            "; tsrdesk reads version 2.0"});
        }
        sort_faults(root.get(), nullptr, kind != ICAL_VCALENDAR_COMPONENT, root_lines_, found);
        // The faults of the calendar's components count once the calendar has ended: those of
        // a calendar never ended are not looked at, as the file is refused for that.
        component_faults_.insert(component_faults_.end(), found.file_faults.begin(),
                                 found.file_faults.end());
        component_faults_.insert(component_faults_.end(), part_faults_.begin(), part_faults_.end());
        part_faults_.clear();
        document_.zone_faults_.merge(found.zone_faults);
        for (const CalendarEvent& e : found.events)
            on_event_(e);
    }

    void end_of_text() {
        if (!open_.empty() && line_faults_.empty()) {
            // An END line of the wrong name, found already, is the cause.
            const std::string unended = book::shown_text(open_.back().name, 40);
            line_faults_.push_back({open_.back().line, "BEGIN:" + unended +
                                                           " is never ended by END:" + unended +
                                                           " (libical: Missing END tag)"});
        }
        std::vector<FileFault> faults = std::move(line_faults_);
        faults.insert(faults.end(), component_faults_.begin(), component_faults_.end());
        if (!any_root_ && faults.empty())
            faults.push_back({1, "this is not an iCalendar file: it holds no BEGIN:VCALENDAR"});
        if (faults.empty()) return;
        const auto first = std::min_element(
            faults.begin(), faults.end(),
            [](const FileFault& a, const FileFault& b) { return a.line < b.line; });
        throw CalendarError(located(document_.name_, first->line, first->message));
    }

    IcsDocument& document_;
    const bool first_;
    const EventHandler& on_event_;
    ParserPtr root_parser_;  // the component at the top
    ParserPtr part_parser_;  // a component of a VCALENDAR
    std::vector<Open> open_;
    std::vector<ComponentLines> root_lines_, part_lines_;
    std::string plain_end_;              // of the event being read, if it was passed over
    icalcomponent* calendar_ = nullptr;  // the VCALENDAR being read, with its zones so far
    std::size_t calendars_seen_ = 0;
    bool events_seen_ = false;  // of the VCALENDAR being read
    bool any_root_ = false;
    std::vector<FileFault> line_faults_;       // found while feeding the lines
    std::vector<FileFault> component_faults_;  // of finished components at the top
    std::vector<FileFault> part_faults_;       // of the finished components of the calendar
};

IcsDocument::IcsDocument(std::string_view text, std::string name)
    : text_(text), name_(std::move(name)) {}

void IcsDocument::read(const EventHandler& on_event) {
    if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos)
        throw CalendarError(located(name_, line_of_offset(text_, nul),
                                    "a NUL byte: this is not an iCalendar text file"));
    const LenientErrors lenient;
    Reading(*this, true, on_event).run();
}

void IcsDocument::read_events_again(const EventHandler& on_event) {
    const LenientErrors lenient;
    Reading(*this, false, on_event).run();
}

std::optional<std::string> IcsDocument::zone_fault(icaltimezone* zone) const {
    if (zone == nullptr) return std::nullopt;
    const auto found = zone_faults_.find(icaltimezone_get_component(zone));
    if (found == zone_faults_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tsrdesk::calendar
