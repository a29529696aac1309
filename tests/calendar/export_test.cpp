// The book as iCalendar, checked by parsing it back with libical, and the round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "calendar_fixtures.h"
#include "desk/book/fields.h"
#include "desk/calendar/calendar_export.h"
#include "desk/calendar/libical_handles.h"

namespace tsrdesk::calendar {
namespace {

using namespace testing;
using namespace std::chrono;
using book::Repeat;

book::Appointment appointment(year_month_day date, int hour, int minute, Repeat repeat,
                              std::string text) {
    return {date, {hour, minute}, repeat, std::move(text)};
}

// One appointment of each rule, the dates on which calendars repeat otherwise than the book,
// an except-fri-sat one written on a Friday, two at the same minute in the order added, a
// copy, and texts that iCalendar escapes.
book::Book varied_book() {
    book::Book b;
    b.add(appointment(year{2027} / 1 / 5, 9, 30, Repeat::Once, "Dentist"));
    b.add(appointment(year{2027} / 1 / 5, 9, 30, Repeat::Daily, "Pills, then water; ok\\"));
    b.add(appointment(year{2027} / 1 / 8, 7, 0, Repeat::ExceptFriSat, "Bus"));
    b.add(appointment(year{2027} / 1 / 5, 12, 0, Repeat::Weekly, "Café ½ price ░"));
    b.add(appointment(year{2027} / 1 / 31, 8, 0, Repeat::Monthly, "Rent"));
    b.add(appointment(year{2027} / 1 / 15, 8, 0, Repeat::Monthly, "Phone bill"));
    b.add(appointment(year{2028} / 2 / 29, 0, 0, Repeat::Yearly, "Leap day party"));
    b.add(appointment(year{2027} / 12 / 24, 18, 0, Repeat::Yearly, "Christmas"));
    b.add(appointment(year{2027} / 1 / 5, 9, 30, Repeat::Once, "Dentist"));
    b.add(appointment(year{1980} / 1 / 1, 0, 0, Repeat::Once, "First minute"));
    b.add(appointment(year{2099} / 12 / 31, 23, 59, Repeat::Once, "Last minute"));
    return b;
}

// Appointments with the details calendars hold: all day, lengths, weekdays, counts, end days,
// left-out days, reminders before and after the start, and a text of many words.
book::Book detailed_book() {
    const auto line = [](const std::string& text) { return *book::parse_appointment(text); };
    book::Book b;
    b.add(line("2027-01-05 all-day yearly;remind=-9h Birthday"));
    b.add(
        line("2027-01-05 09:30 weekly;days=tu,th;count=10;except=2027-01-12;for=1h;remind=10m "
             "Team meeting"));
    b.add(line("2027-01-06 18:00 daily;until=2027-01-20;for=30m;remind=0m Walk"));
    b.add(line("2027-07-20 all-day once;for=12d Holiday at the lake"));
    b.add(line("2027-01-08 23:30 once;for=2h;remind=1d Night train, then; the \\ ferry"));
    b.add(line("2027-02-28 08:00 monthly;count=3 Rent"));
    b.add(line("2027-01-11 07:00 weekly;days=mo,we,fr;except=2027-01-13,2027-01-15 Gym"));
    std::string words;
    while (words.size() < 180)
        words += "Parents' evening: bring the signed forms, ";
    b.add(line("2027-03-04 19:00 once " + words.substr(0, 200)));
    return b;
}

std::string property_text(icalcomponent* c, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    return p ? std::string(text_of(icalproperty_get_value_as_string(p))) : "(none)";
}

TEST(CalendarExport, LibicalReadsItBackAsValidICalendar) {
    const book::Book b = varied_book();
    const std::string text = write_calendar(b, kNow);
    EXPECT_EQ(text.substr(text.size() - 15), "END:VCALENDAR\r\n");
    const ComponentPtr parsed(icalparser_parse_string(text.c_str()));
    ASSERT_NE(parsed, nullptr);
    icalcomponent* calendar = parsed.get();
    ASSERT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
    EXPECT_EQ(property_text(calendar, ICAL_VERSION_PROPERTY), "2.0");
    EXPECT_EQ(property_text(calendar, ICAL_PRODID_PROPERTY), "-//tsrdesk//appointment book//EN");
    const char* const rules[] = {"",
                                 "FREQ=DAILY",
                                 "FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH",
                                 "FREQ=WEEKLY",
                                 "FREQ=MONTHLY",
                                 "FREQ=YEARLY"};
    // Each VEVENT's own lines, as written.
    std::vector<std::string> blocks;
    for (std::size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos;
         at = text.find("BEGIN:VEVENT", at + 1))
        blocks.push_back(text.substr(at, text.find("END:VEVENT", at) - at));
    ASSERT_EQ(blocks.size(), b.size());
    std::set<std::string> uids;
    std::size_t i = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         e != nullptr; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++i) {
        ASSERT_LT(i, b.size());
        const book::Appointment& a = b.appointments()[i];
        uids.insert(property_text(e, ICAL_UID_PROPERTY));
        EXPECT_EQ(property_text(e, ICAL_DTSTAMP_PROPERTY), "20260601T000000Z");
        const icaltimetype start = icalcomponent_get_dtstart(e);
        EXPECT_FALSE(start.is_date);
        EXPECT_TRUE(start.zone == nullptr && !icaltime_is_utc(start)) << a.text;
        EXPECT_EQ(start.year, int(a.date.year()));
        EXPECT_EQ(start.day, int(unsigned(a.date.day())));
        EXPECT_EQ(start.hour * 60 + start.minute, a.time.hour * 60 + a.time.minute);
        EXPECT_EQ(text_of(icalcomponent_get_summary(e)), a.text);
        const std::string rule = rules[static_cast<int>(a.repeat)];
        EXPECT_EQ(blocks[i].find("RRULE:"),
                  a.repeat == Repeat::Once ? std::string::npos : blocks[i].find("RRULE:" + rule))
            << blocks[i];
        EXPECT_EQ(blocks[i].find("RRULE:" + rule + "\r\n") != std::string::npos,
                  a.repeat != Repeat::Once)
            << blocks[i];
    }
    EXPECT_EQ(i, b.size());
    EXPECT_EQ(uids.size(), b.size()) << "every VEVENT has a UID of its own";
}

TEST(CalendarExport, UidsStayTheSameFromExportToExport) {
    book::Book b = varied_book();
    const auto uids_of = [](const std::string& text) {
        std::vector<std::string> uids;
        for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos;
             at = text.find("\r\nUID:", at + 1))
            uids.push_back(text.substr(at + 6, text.find("\r\n", at + 6) - at - 6));
        return uids;
    };
    const std::vector<std::string> first = uids_of(write_calendar(b, kNow));
    ASSERT_EQ(first.size(), b.size());
    EXPECT_EQ(uids_of(write_calendar(b, kNow + 86400)), first);
    EXPECT_EQ(first[0].size(), std::string("0123456789abcdef@tsrdesk").size()) << first[0];
    std::vector<std::size_t> dentists;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b.appointments()[i].text == "Dentist") dentists.push_back(i);
    ASSERT_EQ(dentists.size(), 2u);
    EXPECT_EQ(first[dentists[0]].substr(0, 16) + "-2@tsrdesk", first[dentists[1]]);
    // The popup moving a weekly appointment on by a week keeps its UID.
    const book::Appointment weekly =
        *std::find_if(b.appointments().begin(), b.appointments().end(),
                      [](const book::Appointment& a) { return a.repeat == Repeat::Weekly; });
    book::Appointment moved = weekly;
    moved.date = year_month_day{sys_days{weekly.date} + days{7}};
    b.replace(weekly, moved);
    const std::vector<std::string> after = uids_of(write_calendar(b, kNow));
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()),
              std::set<std::string>(first.begin(), first.end()));
}

// Export then import into an empty book gives the same book, whatever the local zone.
TEST(CalendarExport, ARoundTripChangesNothing) {
    const book::Book b = varied_book();
    for (const char* tz : {kBerlinRules, kNewYorkRules, kUtc}) {
        const LocalTimeZone local(tz);
        const CalendarImport r = read(write_calendar(b, kNow));
        ASSERT_TRUE(r.refused.empty())
            << tz << ": " << r.refused[0].label << ": " << r.refused[0].refusal;
        book::Book again;
        const MergeOutcome merged = merge_into(again, r.appointments);
        EXPECT_TRUE(merged.already_there.empty());
        EXPECT_EQ(again, b) << tz;
    }
    for (const char* tz : {kBerlinRules, kNewYorkRules}) {
        const LocalTimeZone local(tz);
        const book::Book detailed = detailed_book();
        const CalendarImport r = read(write_calendar(detailed, kNow));
        ASSERT_TRUE(r.refused.empty())
            << tz << ": " << r.refused[0].label << ": " << r.refused[0].refusal;
        book::Book again;
        merge_into(again, r.appointments);
        EXPECT_EQ(again, detailed) << tz;
    }
    EXPECT_EQ(write_calendar(book::Book{}, kNow).find("BEGIN:VEVENT"), std::string::npos);
    EXPECT_EQ(read(write_calendar(book::Book{}, kNow)).events, 0u);
}

// The Python of the system with python3-icalendar, or nothing.
std::optional<std::string> python_with_icalendar() {
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(python) + " -c 'import icalendar' 2>/dev/null").c_str()) == 0)
            return python;
    return std::nullopt;
}

// Another calendar library, Debian's python3-icalendar, reads the export whole: every event
// with its start, end, rule, left-out days and reminder, and no part it could not read.
TEST(CalendarExport, AnotherCalendarLibraryReadsItAsWritten) {
    const auto python = python_with_icalendar();
    if (!python)
        GTEST_SKIP() << "python3-icalendar is not installed (apt-get install python3-icalendar, "
                        "as tools/ensure-deps.sh does)";
    const std::string dir = ::testing::TempDir() + "/export_test_icalendar";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/book.ics", std::ios::binary) << write_calendar(detailed_book(), kNow);
    const std::string command = *python + " " + TSRDESK_CALENDAR_TEST_DIR +
                                "/read_with_icalendar.py < " + dir + "/book.ics > " + dir +
                                "/out 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir + "/out");
    std::ostringstream out;
    out << in.rdbuf();
    ASSERT_EQ(status, 0) << out.str();
    std::string words;
    while (words.size() < 180)
        words += "Parents' evening: bring the signed forms, ";
    EXPECT_EQ(out.str(),
              "Birthday | start 2027-01-05 | end 2027-01-06 | rule FREQ=YEARLY | "
              "alarm DISPLAY Birthday 540 min\n"
              "Team meeting | start 2027-01-05T09:30:00 | end 2027-01-05T10:30:00 | "
              "rule FREQ=WEEKLY;COUNT=10;BYDAY=TU,TH | except 2027-01-12T09:30:00 | "
              "alarm DISPLAY Team meeting -10 min\n"
              "Walk | start 2027-01-06T18:00:00 | end 2027-01-06T18:30:00 | "
              "rule FREQ=DAILY;UNTIL=20270120T180000 | alarm DISPLAY Walk 0 min\n"
              "Night train, then; the \\ ferry | start 2027-01-08T23:30:00 | "
              "end 2027-01-09T01:30:00 | alarm DISPLAY Night train, then; the \\ ferry -1440 min\n"
              "Gym | start 2027-01-11T07:00:00 | rule FREQ=WEEKLY;BYDAY=MO,WE,FR | "
              "except 2027-01-13T07:00:00,2027-01-15T07:00:00\n"
              "Rent | start 2027-02-28T08:00:00 | rule FREQ=MONTHLY;COUNT=3\n"
              "" + words.substr(0, 200) +
                  " | start 2027-03-04T19:00:00\n"
                  "Holiday at the lake | start 2027-07-20 | end 2027-08-01\n");
}

}  // namespace
}  // namespace tsrdesk::calendar
