// Reading iCalendar files through libical: faults of the file refused with their line, faults
// of one event kept for that event, and the leniency RFC 5545 allows.
#include <gtest/gtest.h>

#include <random>

#include "calendar_fixtures.h"
#include "desk/calendar/calendar_error.h"
#include "desk/calendar/content_line.h"
#include "desk/calendar/libical_handles.h"

namespace tsrdesk::calendar {
namespace {

using namespace testing;
using namespace std::chrono;

std::string refusal_of_file(const std::string& text) {
    try {
        read(text);
    } catch (const CalendarError& e) {
        return e.what();
    }
    return "(read without a fault)";
}

TEST(IcsReading, FaultsOfTheFileNameTheirLine) {
    const LocalTimeZone utc(kUtc);
    const std::string event = vevent({"SUMMARY:x", "DTSTART:20270101T100000"});
    struct Case {
        std::string text;
        std::string message;
    } const cases[] = {
        {vcalendar(crlf_lines({"BEGIN:VEVENT", "SUMMARY:x", "no colon here",
                               "DTSTART:20270101T100000", "END:VEVENT"})),
         "test.ics:6: Got a data line, but could not find a property name or component begin "
         "tag: no colon here"},
        {vcalendar(crlf_lines({"BEGIN:VEVENT", "SUMMARY:x"})),
         "test.ics:6: END:VCALENDAR ends BEGIN:VEVENT of line 4"},
        {vcalendar(event).substr(0, vcalendar(event).size() - 15),
         "test.ics:1: BEGIN:VCALENDAR is never ended by END:VCALENDAR"},
        {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event,
         "test.ics:1: BEGIN:VCALENDAR is never ended by END:VCALENDAR"},
        {"Subject: my calendar\r\n" + vcalendar(event),
         "test.ics:1: this line is outside of BEGIN:VCALENDAR ... END:VCALENDAR"},
        {vcalendar(event) + "END:VCALENDAR\r\n",
         "test.ics:9: this line is outside of BEGIN:VCALENDAR"},
        {"", "test.ics:1: this is not an iCalendar file: it holds no BEGIN:VCALENDAR"},
        {"\r\n\r\n", "test.ics:1: this is not an iCalendar file"},
        {event, "test.ics:1: a VEVENT outside of a VCALENDAR"},
        {"BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n",
         "test.ics:1: this is iCalendar version 1.0; tsrdesk reads version 2.0"},
        {vcalendar(event) + std::string("\0x", 2), "test.ics:9: a NUL byte"},
        {vcalendar(
             crlf_lines({"BEGIN:VTIMEZONE", "TZID:Bad", "BEGIN:STANDARD", "TZOFFSETFROM:-0500",
                         "TZOFFSETTO:-0500", "DTSTART:1970010", "END:STANDARD", "END:VTIMEZONE"})),
         "test.ics:9: in a VTIMEZONE: Can't parse as DATE-TIME value in DTSTART property"},
        // Bounds that real calendars never come near, against files made to hold libical up.
        {vcalendar([] {
             std::string nested;
             for (int i = 0; i < 20; ++i)
                 nested += "BEGIN:X-INNER\r\n";
             return nested;
         }()),
         "test.ics:19: components are nested more than 16 deep here"},
        {vcalendar(vevent({"SUMMARY:x",
                           [] {
                               std::string many = "DTSTART";
                               for (int i = 0; i < 40; ++i)
                                   many += ";X-P=\"a;b\"";
                               return many + ":20270101T100000";
                           }()})),
         "test.ics:6: this line has more than 32 parameters"},
        {vcalendar(crlf_lines({"BEGIN:VTIMEZONE", "TZID:Busy", "BEGIN:STANDARD",
                               "TZOFFSETFROM:-0500", "TZOFFSETTO:-0400", "DTSTART:19700101T000000",
                               "RRULE:FREQ=SECONDLY", "END:STANDARD", "END:VTIMEZONE"})),
         "test.ics:6: a VTIMEZONE whose changes repeat other than yearly"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal_of_file(c.text);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message << "\nexpected: " << c.message;
    }
}

// A folded line, an unknown property and component, X- properties and parameters, LF or CR
// line ends and a byte order mark are all read as RFC 5545 allows.
TEST(IcsReading, LenientWhereTheRfcAllows) {
    const LocalTimeZone utc(kUtc);
    const std::string body =
        "X-WR-CALNAME:Work\r\n"
        "BEGIN:X-SOMETHING\r\nX-A:1\r\nEND:X-SOMETHING\r\n"
        "BEGIN:FUTURE\r\nWHATEVER:1\r\nEND:FUTURE\r\n" +
        vevent({"UID:1", "SUMMARY:Team", "\tmeeting on ", " the roof",
                "DTSTART;X-ORIGIN=mail:20270105T093000", "NEWFANGLED;FOO=bar:value",
                "X-APPLE-STUFF:yes", "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M",
                "GEO:not a place", "END:VALARM"});
    std::string lf = vcalendar(body), cr = lf;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.replace(at, 2, "\n");
    for (std::size_t at; (at = cr.find("\r\n")) != std::string::npos;)
        cr.replace(at, 2, "\r");
    for (const std::string& text : {vcalendar(body), "\xEF\xBB\xBF" + vcalendar(body), lf, cr}) {
        const CalendarImport r = read(text);
        ASSERT_EQ(r.refused.size(), 0u) << r.refused[0].refusal;
        ASSERT_EQ(r.appointments.size(), 1u);
        EXPECT_EQ(r.appointments[0].text, "Teammeeting on the roof");
        EXPECT_EQ(r.appointments[0].start(),
                  book::Moment{local_days{year{2027} / 1 / 5}} + hours{9} + minutes{30});
    }
}

// A fault inside one event refuses that event alone, naming the line; the line numbers stay
// right after folded lines and lines longer than libical's read buffer.
TEST(IcsReading, FaultsOfAnEventNameTheirLine) {
    const LocalTimeZone utc(kUtc);
    const std::string long_description = "DESCRIPTION:" + std::string(300, 'd');
    const CalendarImport r = read(vcalendar(
        vevent({"SUMMARY:Fine", "DTSTART:20270105T093000", long_description, " folded on"}) +
        vevent({"SUMMARY:Broken", long_description, "DTSTART:tomorrow"}) +
        vevent({"SUMMARY:Odd", "DTSTART;VALUE=BOGUS:20270105T093000"})));
    ASSERT_EQ(r.appointments.size(), 1u);
    ASSERT_EQ(r.refused.size(), 2u);
    EXPECT_EQ(r.refused[0].line, 10);
    EXPECT_EQ(r.refused[0].refusal,
              "libical cannot read line 13: Can't parse as DATE-TIME value in DTSTART property. "
              "Removing entire property: tomorrow");
    EXPECT_EQ(r.refused[1].line, 15);
    EXPECT_EQ(r.refused[1].refusal.rfind("libical cannot read all of it: Invalid VALUE type", 0),
              0u)
        << r.refused[1].refusal;
}

// Whatever the bytes, reading ends with events or a CalendarError.
TEST(IcsReading, NeverCrashesOnBrokenText) {
    const LocalTimeZone utc(kUtc);
    const std::string good =
        vcalendar(new_york_zone() + vevent({"SUMMARY:x",
                                            "DTSTART;TZID=America/New_York:"
                                            "20270101T100000",
                                            "RRULE:FREQ=WEEKLY;BYDAY=MO", "EXDATE:2027"}));
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        std::string broken = good;
        broken[cut] = static_cast<char>(broken[cut] ^ 0x5A);
        for (const std::string& text : {good.substr(0, cut), broken}) {
            try {
                read(text);
            } catch (const CalendarError&) {
            }
        }
    }
    const std::string long_line = vcalendar("X-LONG:" + std::string(1 << 20, 'a') + "\r\n");
    EXPECT_EQ(read(long_line).events, 0u);
    EXPECT_THROW(read(std::string(1 << 20, '\r')), CalendarError);
}

// The faults libical finds in a VEVENT holding `line`.
int libical_faults_with(const std::string& line) {
    const ComponentPtr event(
        icalparser_parse_string(("BEGIN:VEVENT\r\n" + line + "\r\nEND:VEVENT\r\n").c_str()));
    return event ? icalcomponent_count_errors(event.get()) : -1;
}

// An event's lines that libical is not given must be ones it reads without a fault: a line
// in another form is given to it, which may refuse the event for it.
TEST(IcsReading, LinesLeftUnreadAreOnesLibicalReadsWithoutFault) {
    const std::vector<std::string> plain = {
        "DTSTAMP:20260101T000000Z",
        "CREATED:19991231T235959",
        "LAST-MODIFIED:20261231T120000Z",
        "DTEND:20270105T103000",
        "DTEND;TZID=America/New_York:20270105T103000",
        "DESCRIPTION:Agenda: points\\, and more; ok \\q \"quoted\" caf\xC3\xA9 \xFF",
        "LOCATION:Room 1",
        "SEQUENCE:42"};
    for (const std::string& line : plain) {
        EXPECT_TRUE(changes_nothing_read(line)) << line;
        EXPECT_EQ(libical_faults_with(line), 0) << line;
    }
    for (const char* line :
         {"DTSTAMP:2026", "DTSTAMP:20261301T000000Z", "DTSTAMP:20260101T240000Z",
          "DTSTAMP;X-A=1:20260101T000000Z", "dtstamp:20260101T000000Z",
          "DTSTAMP:", "DTEND;TZID=\"Fixed-5\":20270101T110000", "DTEND;VALUE=DATE:20270101",
          "DESCRIPTION:", "DESCRIPTION:  ", "DESCRIPTION;LANGUAGE=en:x", "LOCATION:tab\there",
          "SEQUENCE:", "SEQUENCE:1x", "SEQUENCE:1234567890", "SUMMARY:x", "DTSTART:20270105T093000",
          "RRULE:FREQ=DAILY", "STATUS:CANCELLED"})
        EXPECT_FALSE(changes_nothing_read(line)) << line;

    // Lines near the plain forms, one or two bytes changed: whichever is still taken for
    // plain must be read by libical without a fault.
    std::mt19937 random(20260101);
    const std::string bytes = "0123456789TZ:;,=\"\\ -+/aA\x7F\t\xC3\x80\xFF";
    int plain_seen = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string line = plain[random() % plain.size()];
        for (int n = 0; n < 1 + static_cast<int>(random() % 2); ++n)
            line[random() % line.size()] = bytes[random() % bytes.size()];
        if (!changes_nothing_read(line)) continue;
        ++plain_seen;
        ASSERT_EQ(libical_faults_with(line), 0) << line;
    }
    EXPECT_GT(plain_seen, 1500);
}

}  // namespace
}  // namespace tsrdesk::calendar
