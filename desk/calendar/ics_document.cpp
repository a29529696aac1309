// Drives libical's parser line by line, so that each fault it finds can be given its line.
//
// libical reports a fault by an X-LIC-ERROR property in the component being read, without a
// line number. The parser is therefore fed one content line at a time: its state after each
// line says when a component began or ended and when the line just read was at fault. The
// n-th BEGIN of the file is the n-th component of the finished tree in pre-order, so a
// component's faults in tree order pair with the faulty lines seen while it was open.
#include "desk/calendar/ics_document.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "desk/book/shown_text.h"
#include "desk/calendar/calendar_error.h"
#include "desk/calendar/chunk_source.h"

namespace tsrdesk::calendar {

namespace {

constexpr const char* kOutsideMessage = "this line is outside of BEGIN:VCALENDAR ... END:VCALENDAR";

// Bounds on what real calendars never come near, so that libical, whose reading of
// parameters takes time growing with their number times the line's length and which frees
// components recursively, is never given a file that would take it minutes or its stack.
// Calendars nest three deep: VCALENDAR, VEVENT, VALARM.
constexpr std::size_t kDeepestNesting = 16;
constexpr std::size_t kMostParameters = 32;

struct LineFree {
    void operator()(char* line) const { icalmemory_free_buffer(line); }
};
using LinePtr = std::unique_ptr<char, LineFree>;

struct OpenComponent {
    std::size_t index;  // in BEGIN order
    int line;
    std::string name;  // VEVENT, as its BEGIN line gives it
};

// What the line-by-line feeding learnt about each component, in BEGIN order.
struct ComponentLines {
    int begin_line = 0;
    std::vector<int> faulty_lines;
    std::optional<std::string> zone_fault;  // of a VTIMEZONE: an offset that is none
};

struct FileFault {
    int line;
    std::string message;
};

// Whether a content line is a BEGIN line, as libical tells them: its name, up to the first
// ':' or ';', is BEGIN in any case.
bool is_begin_line(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(":;"));
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return name.size() == 5 && strncasecmp(name.data(), "BEGIN", 5) == 0;
}

// The number of parameters of a content line: its ';' before the ':' that begins the value,
// neither within double quotes.
std::size_t parameter_count(std::string_view line) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ':') break;
        if (c == ';') ++count;
    }
    return count;
}

std::optional<std::string> beyond_bounds(std::string_view line, std::size_t depth) {
    if (depth >= kDeepestNesting && is_begin_line(line))
        return "components are nested more than " + std::to_string(kDeepestNesting) +
               " deep here, so this is no calendar";
    if (parameter_count(line) > kMostParameters)
        return "this line has more than " + std::to_string(kMostParameters) +
               " parameters, so this is no calendar";
    return std::nullopt;
}

// Names in iCalendar are case-insensitive: compared in capitals (ASCII only, as they are).
std::string in_capitals(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The component name of a BEGIN or END line: its value, in capitals.
std::string component_name(std::string_view line) {
    const std::size_t colon = line.find(':');
    std::string name(colon == std::string_view::npos ? "" : line.substr(colon + 1));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return in_capitals(std::move(name));
}

// The name of a content line, up to the first ':' or ';', in capitals.
std::string property_name(std::string_view line) {
    return in_capitals(std::string(line.substr(0, line.find_first_of(":;"))));
}

// The value of a content line: what follows the first ':' outside a quoted parameter.
std::string_view property_value(std::string_view line) {
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"') quoted = !quoted;
        if (!quoted && line[at] == ':') return line.substr(at + 1);
    }
    return {};
}

// Why a UTC offset is none: it reads +HHMM or +HHMMSS (or with a '-'), with hours 00 to 23 and
// minutes and seconds 00 to 59. libical reads any digits, so "+9999" would move a time by
// four days.
std::optional<std::string> offset_refusal(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    const bool signed_value = !value.empty() && (value[0] == '+' || value[0] == '-');
    const bool digits = value.size() > 1 && std::all_of(value.begin() + 1, value.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (!signed_value || !digits || (value.size() != 5 && value.size() != 7))
        return "it must read +HHMM or +HHMMSS (or with -)";
    const auto two = [&](std::size_t at) { return (value[at] - '0') * 10 + (value[at + 1] - '0'); };
    if (two(1) > 23) return "its hours go from 00 to 23";
    if (two(3) > 59) return "its minutes go from 00 to 59";
    if (value.size() == 7 && two(5) > 59) return "its seconds go from 00 to 59";
    return std::nullopt;
}

// The fault of an offset line inside a VTIMEZONE's STANDARD or DAYLIGHT part, if it is one.
std::optional<std::string> zone_offset_fault(std::string_view line, int line_number) {
    const std::string name = property_name(line);
    if (name != "TZOFFSETFROM" && name != "TZOFFSETTO") return std::nullopt;
    const std::string_view value = property_value(line);
    const auto why = offset_refusal(value);
    if (!why) return std::nullopt;
    return name + ":" + book::shown_text(value, 20) + " on line " + std::to_string(line_number) +
           " is no UTC offset: " + *why;
}

bool is_blank(const char* line) {
    for (; *line != '\0'; ++line)
        if (*line != ' ' && *line != '\t' && *line != '\n' && *line != '\r') return false;
    return true;
}

int line_of_offset(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

icalparameter_xlicerrortype fault_type(icalproperty* fault) {
    icalparameter* type = icalproperty_get_first_parameter(fault, ICAL_XLICERRORTYPE_PARAMETER);
    return type ? icalparameter_get_xlicerrortype(type) : ICAL_XLICERRORTYPE_NONE;
}

// Whether libical always marks the line of a fault of this type as faulty: it stops reading
// the line there. Faults in parameters are marked only when the value fails too.
bool marks_its_line(icalparameter_xlicerrortype type) {
    return type == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR ||
           type == ICAL_XLICERRORTYPE_PROPERTYPARSEERROR ||
           type == ICAL_XLICERRORTYPE_VALUEPARSEERROR;
}

// Whether the RRULEs of a part of a VTIMEZONE repeat yearly, as every zone's changes do. A rule
// repeating every second would have libical expand it for ever.
bool yearly_changes_only(icalcomponent* part) {
    for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY))
        if (icalproperty_get_rrule(p).freq != ICAL_YEARLY_RECURRENCE) return false;
    return true;
}

// Walks the finished tree in pre-order, pairing faults with lines and sorting them into faults
// of the file, faults of an event, and faults in parts that the book takes nothing from.
class FaultSorter {
  public:
    FaultSorter(const std::vector<ComponentLines>& lines, std::vector<FileFault>& file_faults,
                std::vector<CalendarEvent>& events, ZoneFaults& zone_faults)
        : lines_(lines), file_faults_(file_faults), events_(events), zone_faults_(zone_faults) {}

    // Where the component visited next begins.
    [[nodiscard]] int begin_line_of_next() const {
        return next_index_ < lines_.size() ? lines_[next_index_].begin_line : 0;
    }

    // `calendar` is the VCALENDAR when it is c's parent.
    void visit(icalcomponent* c, icalcomponent* calendar, bool in_timezone, bool in_unknown) {
        const std::size_t index = next_index_++;
        const ComponentLines* known = index < lines_.size() ? &lines_[index] : nullptr;
        const int begin_line = known ? known->begin_line : 0;
        const icalcomponent_kind kind = icalcomponent_isa(c);
        const bool is_event = kind == ICAL_VEVENT_COMPONENT && calendar != nullptr;
        in_timezone = in_timezone || kind == ICAL_VTIMEZONE_COMPONENT;
        const bool unknown = in_unknown || kind == ICAL_XLICINVALID_COMPONENT;
        std::vector<LibicalComplaint> complaints;
        bool name_fault_seen = kind != ICAL_XLICINVALID_COMPONENT;
        std::size_t next_line = 0;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            const icalparameter_xlicerrortype type = fault_type(p);
            // An unknown component's first fault is its name, put there when it began; RFC
            // 5545 asks that unknown components be passed over.
            if (type == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR && !name_fault_seen) {
                name_fault_seen = true;
                continue;
            }
            LibicalComplaint complaint{
                begin_line, false, book::shown_text(text_of(icalproperty_get_xlicerror(p)), 200)};
            if (marks_its_line(type) && known && next_line < known->faulty_lines.size()) {
                complaint.line = known->faulty_lines[next_line++];
                complaint.exact = true;
            }
            if (type == ICAL_XLICERRORTYPE_PROPERTYPARSEERROR) continue;  // unknown property
            if (type == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR)
                file_faults_.push_back({complaint.line, complaint.message});
            else if (unknown)
                continue;
            else if (in_timezone)
                file_faults_.push_back({complaint.line, "in a VTIMEZONE: " + complaint.message});
            else if (is_event)
                complaints.push_back(std::move(complaint));
        }
        if (in_timezone && !yearly_changes_only(c))
            file_faults_.push_back(
                {begin_line,
                 "a VTIMEZONE whose changes repeat other than yearly; tsrdesk reads "
                 "time zones whose RRULEs are FREQ=YEARLY"});
        if (is_event) events_.push_back({c, calendar, begin_line, std::move(complaints)});
        if (kind == ICAL_VTIMEZONE_COMPONENT && known && known->zone_fault)
            zone_faults_.emplace(c, *known->zone_fault);
        icalcomponent* children_calendar = kind == ICAL_VCALENDAR_COMPONENT ? c : nullptr;
        // Faults inside an event's alarms are not the event's: the book takes no alarms.
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
             child != nullptr; child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            visit(child, children_calendar, in_timezone, unknown);
    }

  private:
    const std::vector<ComponentLines>& lines_;
    std::vector<FileFault>& file_faults_;
    std::vector<CalendarEvent>& events_;
    ZoneFaults& zone_faults_;
    std::size_t next_index_ = 0;
};

std::string located(const std::string& name, int line, const std::string& message) {
    return name + ":" + std::to_string(line) + ": " + message;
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

IcsDocument IcsDocument::parse(std::string_view text, const std::string& name) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw CalendarError(located(name, line_of_offset(text, nul),
                                    "a NUL byte: this is not an iCalendar text file"));
    const LenientErrors lenient;
    ChunkSource source(text);
    ParserPtr parser(icalparser_new());
    if (!parser) throw CalendarError(name + ": libical could not start its parser");
    icalparser_set_gen_data(parser.get(), &source);

    IcsDocument document;
    std::vector<ComponentPtr> roots;
    std::vector<ComponentLines> lines;
    std::vector<OpenComponent> open;
    std::vector<FileFault> file_faults;
    int content_line_start = 1;
    while (const LinePtr held{icalparser_get_line(parser.get(), &ChunkSource::next)}) {
        char* const line = held.get();
        const int line_number = content_line_start;
        // The piece read ahead, if any, begins the next content line.
        content_line_start = source.line_of_last_piece();
        if (is_blank(line)) continue;
        // Outside of every component only a BEGIN line makes sense. Others are not given to
        // libical, which would print a warning of its own for a stray END line.
        if (open.empty() && !is_begin_line(line)) {
            file_faults.push_back({line_number, kOutsideMessage});
            continue;
        }
        if (const auto why = beyond_bounds(line, open.size()))
            throw CalendarError(located(name, line_number, *why));
        if (open.size() >= 2 && open[open.size() - 2].name == "VTIMEZONE" &&
            (open.back().name == "STANDARD" || open.back().name == "DAYLIGHT")) {
            auto& zone = lines[open[open.size() - 2].index].zone_fault;
            if (!zone) zone = zone_offset_fault(line, line_number);
        }
        const std::string component = component_name(line);
        if (icalcomponent* finished = icalparser_add_line(parser.get(), line))
            roots.emplace_back(finished);
        const icalparser_state state = icalparser_get_state(parser.get());
        if ((state == ICALPARSER_END_COMP || state == ICALPARSER_SUCCESS) && !open.empty() &&
            component != open.back().name) {
            // libical ends the innermost component whatever the END line names.
            file_faults.push_back(
                {line_number, "END:" + book::shown_text(component, 40) +
                                  " ends BEGIN:" + book::shown_text(open.back().name, 40) +
                                  " of line " + std::to_string(open.back().line)});
        }
        switch (state) {
            case ICALPARSER_BEGIN_COMP:
                open.push_back({lines.size(), line_number, component});
                lines.push_back({line_number, {}, {}});
                break;
            case ICALPARSER_END_COMP:
                if (!open.empty()) open.pop_back();
                break;
            case ICALPARSER_SUCCESS:
                open.clear();
                break;
            case ICALPARSER_ERROR:
                if (open.empty())
                    file_faults.push_back({line_number, kOutsideMessage});
                else
                    lines[open.back().index].faulty_lines.push_back(line_number);
                break;
            case ICALPARSER_IN_PROGRESS:
                break;
        }
    }
    if (!open.empty()) {
        // The parser keeps what icalparser_clean gives back and frees it with itself.
        icalparser_clean(parser.get());
        // An END line of the wrong name, found already, is the cause.
        const std::string unended = book::shown_text(open.back().name, 40);
        if (file_faults.empty())
            file_faults.push_back({open.back().line, "BEGIN:" + unended +
                                                         " is never ended by END:" + unended +
                                                         " (libical: Missing END tag)"});
    }

    FaultSorter sorter(lines, file_faults, document.events_, document.zone_faults_);
    for (ComponentPtr& root : roots) {
        const int root_line = sorter.begin_line_of_next();
        const icalcomponent_kind kind = icalcomponent_isa(root.get());
        if (kind != ICAL_VCALENDAR_COMPONENT) {
            const std::string_view kind_name = text_of(icalcomponent_kind_to_string(kind));
            file_faults.push_back(
                {root_line, (kind_name.empty() ? std::string("a component")
                                               : "a " + book::shown_text(kind_name, 40)) +
                                " outside of a VCALENDAR"});
        } else if (icalproperty* version =
                       icalcomponent_get_first_property(root.get(), ICAL_VERSION_PROPERTY)) {
            const char* v = icalproperty_get_version(version);
            if (v && std::string_view(v) != "2.0")
                file_faults.push_back({root_line, "this is iCalendar version " +
                                                      book::shown_text(v, 20) +
                                                      "; tsrdesk reads version 2.0"});
        }
        sorter.visit(root.get(), nullptr, false, kind != ICAL_VCALENDAR_COMPONENT);
    }
    if (roots.empty() && file_faults.empty())
        file_faults.push_back({1, "this is not an iCalendar file: it holds no BEGIN:VCALENDAR"});
    if (!file_faults.empty()) {
        const auto first = std::min_element(
            file_faults.begin(), file_faults.end(),
            [](const FileFault& a, const FileFault& b) { return a.line < b.line; });
        throw CalendarError(located(name, first->line, first->message));
    }
    document.calendars_ = std::move(roots);
    return document;
}

std::optional<std::string> IcsDocument::zone_fault(icaltimezone* zone) const {
    if (zone == nullptr) return std::nullopt;
    const auto found = zone_faults_.find(icaltimezone_get_component(zone));
    if (found == zone_faults_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tsrdesk::calendar
