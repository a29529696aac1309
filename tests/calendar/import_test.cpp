// Events made appointments: each RRULE the book can hold, each refusal with its reason, and
// times in other zones landing at the right local time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "calendar_fixtures.h"
#include "desk/book/fields.h"
#include "desk/calendar/event_time.h"
#include "desk/calendar/libical_handles.h"

namespace tsrdesk::calendar {
namespace {

using namespace testing;
using namespace std::chrono;
using book::Repeat;

// The book's line for one event, or "refused: REASON".
std::string imported(std::initializer_list<std::string> lines, const std::string& zones = "") {
    const CalendarImport r = read(vcalendar(zones + vevent(lines)));
    if (r.events != 1) return "(" + std::to_string(r.events) + " events)";
    if (!r.refused.empty()) return "refused: " + r.refused[0].refusal;
    return book::format_appointment(r.appointments.at(0));
}

TEST(CalendarImport, RulesTheBookHolds) {
    const LocalTimeZone utc(kUtc);
    // 2027-01-05 is a Tuesday.
    struct Case {
        std::string rule;
        std::string rule_name;
    } const cases[] = {
        {"", "once"},
        {"RRULE:FREQ=DAILY", "daily"},
        {"RRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH", "except-fri-sat"},
        {"RRULE:FREQ=WEEKLY;WKST=SU;BYDAY=TH,WE,TU,MO,SU", "except-fri-sat"},
        {"RRULE:FREQ=DAILY;BYDAY=SU,MO,TU,WE,TH", "except-fri-sat"},
        {"RRULE:FREQ=WEEKLY", "weekly"},
        {"RRULE:FREQ=WEEKLY;BYDAY=TU", "weekly"},
        {"RRULE:FREQ=WEEKLY;INTERVAL=1", "weekly"},
        {"RRULE:FREQ=MONTHLY", "monthly"},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=5", "monthly"},
        {"RRULE:FREQ=YEARLY", "yearly"},
        {"RRULE:FREQ=YEARLY;BYMONTH=1", "yearly"},
        {"RRULE:FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=5", "yearly"},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO,WE", "weekly;days=mo,we"},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO", "weekly;days=mo"},
        {"RRULE:FREQ=DAILY;BYDAY=TH,TU", "weekly;days=tu,th"},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "weekly;days=mo,tu,we,th,fr"},
        {"RRULE:FREQ=WEEKLY;COUNT=10", "weekly;count=10"},
        {"RRULE:FREQ=DAILY;COUNT=3", "daily;count=3"},
        // The last start at or before UNTIL: 2027-12-31 00:00 comes before that day's 09:30.
        {"RRULE:FREQ=WEEKLY;UNTIL=20271231T000000Z", "weekly;until=2027-12-30"},
        {"RRULE:FREQ=MONTHLY;UNTIL=20271205T093000Z", "monthly;until=2027-12-05"},
        {"RRULE:FREQ=YEARLY;UNTIL=20300105", "yearly;until=2030-01-05"},
    };
    for (const Case& c : cases) {
        const std::string result =
            c.rule.empty() ? imported({"SUMMARY:Standup", "DTSTART:20270105T093000"})
                           : imported({"SUMMARY:Standup", "DTSTART:20270105T093000", c.rule});
        EXPECT_EQ(result, "2027-01-05 09:30 " + c.rule_name + " Standup") << c.rule;
    }
}

// All day, ends, durations and reminders, as calendar programs write them.
TEST(CalendarImport, DetailsAsCalendarsHoldThem) {
    const LocalTimeZone berlin(kBerlinRules);
    const std::string start = "DTSTART:20270105T093000";
    const auto alarm = [](const std::string& trigger, const std::string& action = "DISPLAY") {
        return "BEGIN:VALARM\r\nACTION:" + action + "\r\nDESCRIPTION:Reminder\r\n" + trigger +
               "\r\nEND:VALARM";
    };
    struct Case {
        std::vector<std::string> lines;
        std::string line;
    } const cases[] = {
        {{"DTSTART;VALUE=DATE:20270105"}, "2027-01-05 all-day once"},
        {{"DTSTART;VALUE=DATE:20270105", "DTEND;VALUE=DATE:20270106"}, "2027-01-05 all-day once"},
        {{"DTSTART;VALUE=DATE:20270105", "DTEND;VALUE=DATE:20270108"},
         "2027-01-05 all-day once;for=3d"},
        {{"DTSTART;VALUE=DATE:20270105", "DURATION:P2D"}, "2027-01-05 all-day once;for=2d"},
        {{"DTSTART;VALUE=DATE:20270105", "RRULE:FREQ=YEARLY", alarm("TRIGGER:PT9H")},
         "2027-01-05 all-day yearly;remind=-9h"},
        {{"DTSTART;VALUE=DATE:20270105", alarm("TRIGGER:-PT15H")},
         "2027-01-05 all-day once;remind=15h"},
        // A plain DTEND, which libical is not given, and one with parameters, which it is.
        {{start, "DTEND:20270105T103000"}, "2027-01-05 09:30 once;for=1h"},
        {{start, "DTEND;VALUE=DATE-TIME:20270105T094500"}, "2027-01-05 09:30 once;for=15m"},
        {{"DTSTART;TZID=Europe/Berlin:20270105T093000", "DTEND;TZID=Europe/Berlin:20270105T100000"},
         "2027-01-05 09:30 once;for=30m"},
        {{"DTSTART:20270105T083000Z", "DTEND:20270105T100000Z"}, "2027-01-05 09:30 once;for=1h30m"},
        {{start, "DURATION:PT45M"}, "2027-01-05 09:30 once;for=45m"},
        {{start, "DTEND:20270105T093000"}, "2027-01-05 09:30 once"},
        {{start, "DTEND:20270105T090000"}, "2027-01-05 09:30 once"},
        {{start, alarm("TRIGGER:-PT10M")}, "2027-01-05 09:30 once;remind=10m"},
        {{start, alarm("TRIGGER;VALUE=DURATION:-P1D", "AUDIO")}, "2027-01-05 09:30 once;remind=1d"},
        {{start, alarm("TRIGGER:PT0S")}, "2027-01-05 09:30 once;remind=0m"},
        {{start, "DURATION:PT1H", alarm("TRIGGER;RELATED=END:-PT15M")},
         "2027-01-05 09:30 once;for=1h;remind=-45m"},
        {{start, alarm("TRIGGER;VALUE=DATE-TIME:20270105T080000Z")},
         "2027-01-05 09:30 once;remind=30m"},
        // The earliest of several; one that does nothing is passed over.
        {{start, alarm("TRIGGER:-PT5M"), alarm("TRIGGER:-PT1H"), alarm("TRIGGER:-P2D", "NONE")},
         "2027-01-05 09:30 once;remind=1h"},
        {{start, "BEGIN:VALARM", "ACTION:DISPLAY", "END:VALARM"}, "2027-01-05 09:30 once"},
    };
    for (const Case& c : cases) {
        std::string body = "BEGIN:VEVENT\r\nSUMMARY:Standup\r\n";
        for (const std::string& line : c.lines)
            body += line + "\r\n";
        const CalendarImport r = read(vcalendar(body + "END:VEVENT\r\n"));
        ASSERT_EQ(r.appointments.size(), 1u) << c.line << ": " << r.refused.at(0).refusal;
        EXPECT_EQ(book::format_appointment(r.appointments[0]), c.line + " Standup") << c.lines[0];
    }
}

// Ten events as a phone exports them: every one is the book's.
TEST(CalendarImport, APhonesCalendarComesInWhole) {
    const LocalTimeZone berlin(kBerlinRules);
    std::ifstream in(std::string(TSRDESK_CALENDAR_TEST_DIR) + "/phone_calendar.ics",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const CalendarImport r = read(text.str());
    EXPECT_EQ(r.events, 10u);
    for (const EventOutcome& e : r.refused)
        ADD_FAILURE() << "line " << e.line << ": " << e.label << ": " << e.refusal;
    book::Book b;
    merge_into(b, r.appointments);
    std::string lines;
    for (const book::Appointment& a : b.appointments())
        lines += book::format_appointment(a) + "\n";
    EXPECT_EQ(lines,
              "2026-06-01 all-day monthly;until=2026-12-01;remind=15h Pay the rent\n"
              "2026-06-01 09:00 weekly;days=mo,tu,we,th,fr;except=2026-06-04,2026-06-05,"
              "2026-06-10;for=15m Stand-up\n"
              "2026-06-02 09:30 weekly;days=tu,th;except=2026-06-11;for=1h;remind=10m Team "
              "meeting\n"
              "2026-06-03 18:00 weekly;count=10;for=1h;remind=30m Swimming course\n"
              "2026-06-08 16:15 weekly;until=2026-07-27;for=45m Physio\n"
              "2026-06-10 10:00 once;for=15m Stand-up\n"
              "2026-06-14 all-day yearly Anna's birthday\n"
              "2026-06-19 14:00 once;for=45m;remind=1h Dentist\n"
              "2026-06-25 19:00 once;for=2h Parents' evening at school: bring the signed forms "
              "and the book list for next year\n"
              "2026-07-20 all-day once;for=12d Summer holiday at the lake\n");
}

TEST(CalendarImport, EventsTheBookCannotHoldAreRefusedWithTheReason) {
    const LocalTimeZone utc(kUtc);
    const std::string start = "DTSTART:20270105T093000";  // a Tuesday
    struct Case {
        std::vector<std::string> lines;
        std::string reason;
    } const cases[] = {
        {{start, "RRULE:FREQ=WEEKLY;COUNT=100001"},
         "its RRULE ends after 100001 occurrences (COUNT); the book counts 100000 at most"},
        {{start, "RRULE:FREQ=WEEKLY;UNTIL=20270101T000000Z"},
         "its RRULE ends (UNTIL) before the event begins"},
        {{start, "RRULE:FREQ=WEEKLY;INTERVAL=2"}, "its RRULE repeats every 2 weeks (INTERVAL)"},
        {{start, "RRULE:FREQ=HOURLY"}, "its RRULE repeats every hour"},
        {{start, "RRULE:FREQ=DAILY;BYHOUR=9,17"}, "its RRULE has BYHOUR"},
        {{start, "RRULE:FREQ=WEEKLY;BYDAY=1MO"},
         "its RRULE repeats on 1MO (BYDAY with a place in the week)"},
        {{start, "RRULE:FREQ=MONTHLY;BYDAY=1TU"}, "its RRULE repeats on 1TU (BYDAY) of the month"},
        {{start, "RRULE:FREQ=MONTHLY;BYMONTHDAY=6"}, "its RRULE has BYMONTHDAY other than"},
        {{start, "RRULE:FREQ=YEARLY;BYMONTH=2"}, "its RRULE has BYMONTH other than"},
        {{start, "RRULE:FREQ=YEARLY;BYMONTHDAY=5"}, "its RRULE has BYMONTHDAY other than"},
        {{start, "RRULE:FREQ=YEARLY;BYSETPOS=-1;BYDAY=TU"}, "its RRULE has BYSETPOS"},
        {{start, "RRULE:FREQ=DAILY", "RRULE:FREQ=WEEKLY"}, "it has more than one RRULE"},
        {{start, "DTEND:20280110T093000"}, "it lasts 370d; the book holds appointments of at"},
        {{start, "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-P29D", "END:VALARM"},
         "its reminder (VALARM) rings 29d before it starts; the book rings from 28 days"},
        {{start, "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:PT25H", "END:VALARM"},
         "its reminder (VALARM) rings 1d1h after it starts"},
        {{"SUMMARY:x"}, "it has no start (DTSTART)"},
        {{"DTSTART:21000105T093000"},
         "it falls in the year 2100; the book holds the years 1980 "
         "to 2099"},
        {{"DTSTART:19791231T093000"}, "it falls in the year 1979"},
        {{start, "STATUS:CANCELLED"}, "it is cancelled (STATUS:CANCELLED)"},
        {{"DTSTART:20270131T093000", "RRULE:FREQ=MONTHLY"},
         "it repeats monthly on day 31: calendars leave out the months without that day"},
        {{"DTSTART:20280229T093000", "RRULE:FREQ=YEARLY"},
         "it repeats yearly on 29 February: calendars ring it in leap years only"},
        {{start, "RDATE:20270201T093000"}, "it also rings on 2027-02-01 09:30 (RDATE)"},
        {{"DTSTART;TZID=Mars/Olympus:20270105T093000"},
         "its time zone \"Mars/Olympus\" is neither defined in the file (VTIMEZONE) nor one"},
        // An empty TZID names no zone either: the time is not floating.
        {{"DTSTART;TZID=:20270105T093000"}, "its TZID is empty: it names no time zone"},
        {{"DTSTART;TZID=\"\":20270105T093000"}, "its TZID is empty: it names no time zone"},
    };
    for (const Case& c : cases) {
        const CalendarImport r = [&] {
            std::string body = "BEGIN:VEVENT\r\nSUMMARY:Standup\r\n";
            for (const std::string& line : c.lines)
                body += line + "\r\n";
            return read(vcalendar(body + "END:VEVENT\r\n"));
        }();
        ASSERT_EQ(r.refused.size(), 1u) << c.reason;
        EXPECT_EQ(r.refused[0].refusal.rfind(c.reason, 0), 0u)
            << r.refused[0].refusal << "\nexpected: " << c.reason;
        EXPECT_TRUE(r.appointments.empty());
    }
}

// libical reads any digits as an offset: "+9999" would move the event by four days.
TEST(CalendarImport, AZoneWhoseOffsetIsNoneRefusesItsEvents) {
    const LocalTimeZone utc(kUtc);
    struct Case {
        std::string offset;
        std::string reason;  // empty: the zone is sound
    } const cases[] = {
        {"+9999", "TZOFFSETTO:+9999 on line 8 is no UTC offset: its hours go from 00 to 23"},
        {"+2400", "its hours go from 00 to 23"},
        {"-0160", "its minutes go from 00 to 59"},
        {"+010060", "its seconds go from 00 to 59"},
        {"+5", "it must read +HHMM or +HHMMSS (or with -)"},
        {"0500", "it must read +HHMM or +HHMMSS"},
        {"+2359", ""},
        {"-053030", ""},
    };
    for (const Case& c : cases) {
        const std::string zone = crlf_lines(
            {"BEGIN:VTIMEZONE", "TZID:Odd", "BEGIN:STANDARD", "TZOFFSETFROM:+0100",
             "TZOFFSETTO:" + c.offset, "DTSTART:19700101T000000", "END:STANDARD", "END:VTIMEZONE"});
        const CalendarImport r =
            read(vcalendar(zone + vevent({"SUMMARY:Standup", "DTSTART;TZID=Odd:20270105T093000"})));
        if (c.reason.empty()) {
            EXPECT_EQ(r.appointments.size(), 1u) << c.offset;
            continue;
        }
        ASSERT_EQ(r.refused.size(), 1u) << c.offset;
        EXPECT_EQ(r.refused[0].label, "\"Standup\" 2027-01-05 09:30 Odd");
        EXPECT_EQ(r.refused[0].refusal.rfind("its time zone \"Odd\" is broken: TZOFFSETTO:" +
                                                 c.offset + " on line 8 is no UTC offset: ",
                                             0),
                  0u)
            << r.refused[0].refusal;
        EXPECT_NE(r.refused[0].refusal.find(c.reason), std::string::npos) << r.refused[0].refusal;
    }
}

TEST(CalendarImport, TextsThePCCannotShowAreRefused) {
    const LocalTimeZone utc(kUtc);
    const std::string start = "DTSTART:20270105T093000";
    const std::string words = "A meeting of far too many words, here and there ";  // 48
    struct Case {
        std::string summary;
        std::string label;
        std::string reason;
    } const cases[] = {
        {"SUMMARY:" + words + words + words + words + "at 09:00h",
         "\"A meeting of far too many words, here an...\"",
         "its SUMMARY has 201 characters; the book holds 200 at most"},
        {"SUMMARY:Pay 10 €", "\"Pay 10 €\"",
         "its SUMMARY holds \"€\" (U+20AC), which the PC "
         "cannot show"},
        {"SUMMARY:Two\\nlines", "\"Two\\nlines\"",
         "its SUMMARY holds the control character U+000A"},
        {"SUMMARY:Bell\x1B[5m", "\"Bell\\x1B[5m\"", "its SUMMARY holds the control character"},
        {"DESCRIPTION:no summary", "(no SUMMARY)", "it has no SUMMARY"},
    };
    for (const Case& c : cases) {
        const CalendarImport r = read(vcalendar(vevent({start, c.summary})));
        ASSERT_EQ(r.refused.size(), 1u) << c.summary;
        EXPECT_EQ(r.refused[0].label, c.label + " 2027-01-05 09:30");
        EXPECT_EQ(r.refused[0].refusal.rfind(c.reason, 0), 0u) << r.refused[0].refusal;
    }
    EXPECT_EQ(imported({start, "SUMMARY:Café at 5\\, then ½ hour; ok"}),
              "2027-01-05 09:30 once Café at 5, then ½ hour; ok");
    EXPECT_EQ(imported({start, "SUMMARY:" + words + words + words + words + "at 09:00"}),
              "2027-01-05 09:30 once " + words + words + words + words + "at 09:00")
        << "200 characters are the book's";
}

// Left-out occurrences (EXDATE), those that another VEVENT changes (which comes in as a once
// appointment of its own) and cancelled ones become left-out days of the series, past or to
// come.
TEST(CalendarImport, ExceptionsAndChangedOccurrencesAreLeftOutDays) {
    const LocalTimeZone utc(kUtc);  // the present is 2026-06-01
    const auto series = [](const std::string& extra) {
        return vevent({"UID:series-1", "SUMMARY:Standup", "DTSTART:20250106T093000",
                       "RRULE:FREQ=WEEKLY", extra});
    };
    const auto moved = [](const std::string& id, const std::string& extra = "X-NOTHING:1") {
        return vevent({"UID:series-1", "SUMMARY:Standup", "RECURRENCE-ID:" + id,
                       "DTSTART:" + id.substr(0, 9) + "110000", extra});
    };
    const auto lines = [](const CalendarImport& r) {
        std::string text;
        for (const book::Appointment& a : r.appointments)
            text += book::format_appointment(a) + "\n";
        for (const EventOutcome& e : r.refused)
            text += "refused: " + e.refusal + "\n";
        return text;
    };
    EXPECT_EQ(lines(read(vcalendar(series("EXDATE:20250113T093000,20270111T093000") +
                                   moved("20250120T093000") + moved("20270118T093000")))),
              "2025-01-06 09:30 weekly;except=2025-01-13,2025-01-20,2027-01-11,2027-01-18 "
              "Standup\n2025-01-20 11:00 once Standup\n2027-01-18 11:00 once Standup\n");
    // Before its series, the change is found all the same; a cancelled occurrence is a
    // left-out day and nothing else.
    EXPECT_EQ(lines(read(vcalendar(moved("20270118T093000") +
                                   moved("20270125T093000", "STATUS:CANCELLED") +
                                   series("X-NOTHING:1")))),
              "2027-01-18 11:00 once Standup\n"
              "2025-01-06 09:30 weekly;except=2027-01-18,2027-01-25 Standup\n");
    // A cancelled event of no series of the file is refused as before.
    EXPECT_EQ(lines(read(
                  vcalendar(vevent({"UID:other", "SUMMARY:x", "STATUS:CANCELLED",
                                    "RECURRENCE-ID:20270118T093000", "DTSTART:20270118T100000"})))),
              "refused: it is cancelled (STATUS:CANCELLED)\n");

    CalendarImport whole_range = read(
        vcalendar(vevent({"UID:s", "SUMMARY:x", "RECURRENCE-ID;RANGE=THISANDFUTURE:20270118T093000",
                          "DTSTART:20270118T100000"})));
    ASSERT_EQ(whole_range.refused.size(), 1u);
    EXPECT_EQ(whole_range.refused[0].refusal.rfind("it changes this and the later", 0), 0u);
}

// A calendar's zones count wherever they stand in it, before its events or after, each with
// its own faults; the events keep their own lines.
TEST(CalendarImport, ZonesCountWhereverTheyStandInTheCalendar) {
    const LocalTimeZone utc(kUtc);
    const std::string odd_zone = crlf_lines(
        {"BEGIN:VTIMEZONE", "TZID:Odd", "BEGIN:STANDARD", "TZOFFSETFROM:+0100", "TZOFFSETTO:+9999",
         "DTSTART:19700101T000000", "END:STANDARD", "END:VTIMEZONE"});
    const std::string fixed_zone = fixed_minus_five_zone();
    const std::string odd = vevent({"SUMMARY:Odd", "DTSTART;TZID=Odd:20270105T093000"});
    const std::string fixed = vevent({"SUMMARY:Fixed", "DTSTART;TZID=Fixed-5:20270105T093000"});
    const auto line_of = [](const std::string& text, const std::string& what) {
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find(what), '\n'));
    };
    for (const std::string& body :
         {fixed_zone + odd_zone + odd + fixed, odd + fixed_zone + fixed + odd_zone,
          odd + fixed + odd_zone + fixed_zone}) {
        const std::string text = vcalendar(body);
        const CalendarImport r = read(text);
        ASSERT_EQ(r.appointments.size(), 1u) << text;
        EXPECT_EQ(book::format_appointment(r.appointments[0]), "2027-01-05 14:30 once Fixed");
        ASSERT_EQ(r.refused.size(), 1u) << text;
        EXPECT_EQ(r.refused[0].line, line_of(text, "SUMMARY:Odd") - 1);
        EXPECT_EQ(r.refused[0].refusal,
                  "its time zone \"Odd\" is broken: TZOFFSETTO:+9999 on line " +
                      std::to_string(line_of(text, "TZOFFSETTO:+9999")) +
                      " is no UTC offset: its hours go from 00 to 23");
    }
}

// The UTC date-times of instants, made without the C library, are libical's own.
TEST(CalendarImport, UtcTimesOfInstantsAreLibicals) {
    for (std::time_t t = -2208988800; t < 4102444800 + 86400 * 366; t += 86400 * 37 + 3607) {
        const icaltimetype ours = utc_time_of(t), libicals = icaltime_from_timet_with_zone(
                                                      t, 0, icaltimezone_get_utc_timezone());
        ASSERT_EQ(icaltime_compare(ours, libicals), 0) << t;
        ASSERT_EQ(std::string(icaltime_as_ical_string(ours)),
                  std::string(icaltime_as_ical_string(libicals)))
            << t;
        ASSERT_EQ(ours.zone, libicals.zone) << t;
    }
}

TEST(CalendarImport, TimesInOtherZonesBecomeLocalTime) {
    const std::string ny = new_york_zone(), fixed = fixed_minus_five_zone();
    struct Case {
        const char* tz;
        std::vector<std::string> lines;
        std::string zones;
        std::string result;
    } const cases[] = {
        // New York is 6 hours behind Berlin in winter, and 5 in the weeks between the two
        // changes to summer time.
        {kBerlinRules, {"DTSTART;TZID=America/New_York:20270115T090000"}, ny, "2027-01-15 15:00"},
        {kBerlinRules, {"DTSTART;TZID=America/New_York:20270320T090000"}, ny, "2027-03-20 14:00"},
        {kBerlinRules, {"DTSTART;TZID=America/New_York:20270115T200000"}, ny, "2027-01-16 02:00"},
        {kBerlinRules, {"DTSTART:20270701T120000Z"}, "", "2027-07-01 14:00"},
        {kBerlinRules, {"DTSTART:20270115T090000"}, "", "2027-01-15 09:00"},
        {kNewYorkRules, {"DTSTART:20270701T120000Z"}, "", "2027-07-01 08:00"},
        // A time the clocks skip is read with the offset before the change; a time they show
        // twice is the first of the two (RFC 5545, 3.3.5).
        {kUtc, {"DTSTART;TZID=America/New_York:20270314T023000"}, ny, "2027-03-14 07:30"},
        {kUtc, {"DTSTART;TZID=America/New_York:20271107T013000"}, ny, "2027-11-07 05:30"},
        {kNewYorkRules, {"DTSTART;TZID=America/New_York:20270314T023000"}, ny, "2027-03-14 03:30"},
        // A repeating event keeps its local time where the zones change on the same days.
        {kNewYorkRules,
         {"DTSTART;TZID=America/New_York:20270115T090000", "RRULE:FREQ=WEEKLY"},
         ny,
         "2027-01-15 09:00 weekly"},
        {kUtc,
         {"DTSTART;TZID=Fixed-5:20270115T200000", "RRULE:FREQ=WEEKLY"},
         fixed,
         "2027-01-16 01:00 weekly"},
        {kUtc,
         {"DTSTART;TZID=Fixed-5:20270115T200000", "RRULE:FREQ=MONTHLY"},
         fixed,
         "2027-01-16 01:00 monthly"},
        {kUtc,
         {"DTSTART;TZID=Fixed-5:20271231T200000", "RRULE:FREQ=YEARLY"},
         fixed,
         "2028-01-01 01:00 yearly"},
    };
    for (const Case& c : cases) {
        const LocalTimeZone local(c.tz);
        std::string body = "BEGIN:VEVENT\r\nSUMMARY:Call\r\n";
        for (const std::string& line : c.lines)
            body += line + "\r\n";
        const CalendarImport r = read(vcalendar(c.zones + body + "END:VEVENT\r\n"));
        ASSERT_EQ(r.appointments.size(), 1u) << c.lines[0] << ": " << r.refused.at(0).refusal;
        const std::string line = book::format_appointment(r.appointments[0]);
        const std::string expected = c.result + (c.result.size() == 16 ? " once" : "") + " Call";
        EXPECT_EQ(line, expected) << c.tz << " " << c.lines[0];
    }
}

TEST(CalendarImport, RepeatsWhoseLocalDayOrTimeWouldMoveAreRefused) {
    const std::string ny = new_york_zone(), fixed = fixed_minus_five_zone();
    struct Case {
        const char* tz;
        std::string zones;
        std::string start;
        std::string rule;
        std::string reason;
    } const cases[] = {
        {kBerlinRules, ny, "DTSTART;TZID=America/New_York:20270115T090000", "RRULE:FREQ=WEEKLY",
         "its time zone America/New_York changes to and from summer time on other days than the "
         "local one"},
        {kBerlinRules, "", "DTSTART:20270115T090000Z", "RRULE:FREQ=DAILY",
         "its time zone UTC changes to and from summer time"},
        {kUtc, fixed, "DTSTART;TZID=Fixed-5:20270228T200000", "RRULE:FREQ=YEARLY",
         "in local time it falls on 2027-03-01, a day that the book's rule would not keep"},
        {kUtc, fixed, "DTSTART;TZID=Fixed-5:20270128T200000", "RRULE:FREQ=MONTHLY",
         "in local time it falls on 2027-01-29"},
    };
    for (const Case& c : cases) {
        const LocalTimeZone local(c.tz);
        const CalendarImport r =
            read(vcalendar(c.zones + vevent({"SUMMARY:Call", c.start, c.rule})));
        ASSERT_EQ(r.refused.size(), 1u) << c.start << " " << c.rule;
        EXPECT_EQ(r.refused[0].refusal.rfind(c.reason, 0), 0u)
            << r.refused[0].refusal << "\nexpected: " << c.reason;
    }
    // Weekdays move with the day the zone moves the start to.
    const LocalTimeZone local(kUtc);
    EXPECT_EQ(imported({"SUMMARY:Call", "DTSTART;TZID=Fixed-5:20270114T200000",
                        "RRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH"},
                       fixed),
              "2027-01-15 01:00 weekly;days=mo,tu,we,th,fr Call");
    EXPECT_EQ(imported({"SUMMARY:Call", "DTSTART;TZID=Fixed-5:20270114T200000",
                        "RRULE:FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20270128T010000Z",
                        "EXDATE;TZID=Fixed-5:20270119T200000"},
                       fixed),
              "2027-01-15 01:00 weekly;days=we,fr;until=2027-01-28;except=2027-01-20 Call");
}

// Without a VTIMEZONE, a zone is found by its name among the system's zone files.
TEST(CalendarImport, AZoneKnownByNameNeedsNoVtimezone) {
    if (!icaltimezone_get_builtin_timezone("America/New_York"))
        GTEST_SKIP() << "libical finds no zone files on this system (Debian's tzdata)";
    const LocalTimeZone berlin(kBerlinRules);
    EXPECT_EQ(imported({"SUMMARY:Call", "DTSTART;TZID=America/New_York:20270115T090000"}),
              "2027-01-15 15:00 once Call");
    EXPECT_EQ(imported({"SUMMARY:Call",
                        "DTSTART;TZID=/example.org/2007_1/America/New_York:20270115T090000"}),
              "2027-01-15 15:00 once Call");
    EXPECT_EQ(imported({"SUMMARY:Call", "DTSTART;TZID=../../../etc/passwd:20270115T090000"})
                  .rfind("refused: its time zone", 0),
              0u);
}

TEST(CalendarImport, MergingSkipsWhatTheBookHolds) {
    book::Book b;
    const book::Appointment dentist{year{2027} / 1 / 5, {14, 0}, Repeat::Once, "Dentist"};
    const book::Appointment standup{year{2027} / 1 / 5, {9, 30}, Repeat::Weekly, "Standup"};
    const book::Appointment early{year{2027} / 1 / 5, {8, 0}, Repeat::Once, "Early"};
    b.add(dentist);
    const MergeOutcome first = merge_into(b, {standup, dentist, dentist, early, standup});
    EXPECT_EQ(first.already_there, std::vector<book::Appointment>{dentist});
    EXPECT_EQ(first.added.size(), 4u);
    EXPECT_EQ(b.appointments(),
              (std::vector<book::Appointment>{early, standup, standup, dentist, dentist}));
    const MergeOutcome again = merge_into(b, {standup, dentist, dentist, early, standup});
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(again.already_there.size(), 5u);
    // One of the same minute as the book's goes after them, as an add would put it.
    const book::Appointment also{year{2027} / 1 / 5, {8, 0}, Repeat::Daily, "Also"};
    merge_into(b, {also});
    EXPECT_EQ(b.appointments(),
              (std::vector<book::Appointment>{early, also, standup, standup, dentist, dentist}));
}

}  // namespace
}  // namespace tsrdesk::calendar
