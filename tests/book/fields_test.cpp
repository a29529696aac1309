// Dates, times, rules and texts as people type them: each refusal with its message, and the
// line form the book and `tsrdesk list` share.
#include <gtest/gtest.h>

#include "desk/book/fields.h"
#include "desk/book/text_rules.h"
#include "desk_machine.h"

namespace tsrdesk::book {
namespace {

using namespace testing;

TEST(Fields, DatesAreTrueCalendarDatesOfTheBooksYears) {
    struct Case {
        const char* text;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {"2026-12-24", nullptr},
        {"2028-02-29", nullptr},
        {"2000-02-29", nullptr},
        {"1980-01-01", nullptr},
        {"2099-12-31", nullptr},
        {"2027-02-29", "bad date \"2027-02-29\": February 2027 has 28 days"},
        {"2026-04-31", "bad date \"2026-04-31\": April 2026 has 30 days"},
        {"2026-01-00", "bad date \"2026-01-00\": January 2026 has 31 days"},
        {"2026-13-01", "bad date \"2026-13-01\": there is no month 13"},
        {"2026-00-10", "there is no month 0"},
        {"1979-12-31", "the book holds the years 1980 to 2099"},
        {"2100-01-01", "the book holds the years 1980 to 2099"},
        {"24.12.2026", "give it as YYYY-MM-DD, e.g. 2026-12-24"},
        {"2026-1-5", "give it as YYYY-MM-DD"},
        {"", "give it as YYYY-MM-DD"},
        {"2026-12-24x", "give it as YYYY-MM-DD"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_date(c.text);
        if (!c.refusal) {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.why();
            EXPECT_EQ(format_date(*parsed), c.text);
        } else {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_NE(parsed.why().find(c.refusal), std::string::npos) << parsed.why();
        }
    }
}

TEST(Fields, TimesAndRules) {
    EXPECT_EQ(format_time(*parse_time("09:30")), "09:30");
    EXPECT_EQ(format_time(*parse_time("9:05")), "09:05");
    EXPECT_EQ(format_time(*parse_time("23:59")), "23:59");
    const std::pair<const char*, const char*> bad_times[] = {
        {"24:00", "bad time \"24:00\": hours go from 00 to 23"},
        {"12:60", "bad time \"12:60\": minutes go from 00 to 59"},
        {"noon", "give it as HH:MM, e.g. 09:30"},
        {"9:5", "give it as HH:MM"},
        {"123:00", "give it as HH:MM"},
        {"09:30:00", "give it as HH:MM"},
        {"-1:30", "give it as HH:MM"},
    };
    for (const auto& [text, refusal] : bad_times) {
        const auto parsed = parse_time(text);
        EXPECT_FALSE(parsed) << text;
        EXPECT_NE(parsed.why().find(refusal), std::string::npos) << parsed.why();
    }
    for (const Repeat r : {Repeat::Once, Repeat::Daily, Repeat::ExceptFriSat, Repeat::Weekly,
                           Repeat::Monthly, Repeat::Yearly})
        EXPECT_EQ(*parse_repeat(repeat_name(r)), r);
    EXPECT_EQ(repeat_name(Repeat::ExceptFriSat), "except-fri-sat");
    EXPECT_EQ(parse_repeat("Weekly").why(),
              "unknown repeat rule \"Weekly\": use once, daily, except-fri-sat, weekly, monthly "
              "or yearly");
}

TEST(Fields, TextsMustShowOnThePCAndFitTheBook) {
    const std::string longest(200, 'x');
    std::string too_many_letters;
    for (int i = 0; i < 201; ++i)
        too_many_letters += "é";
    struct Case {
        std::string text;
        const char* refusal;
        std::string taken = "";  // what the book keeps of an accepted text, if not the text
    };
    const Case cases[] = {
        {"Dentist", nullptr},
        // What calendars and phones write, in the forms the PC has; nothing refused for it.
        {"Bob’s “talk” – 10 — 12…", nullptr, "Bob's \"talk\" - 10 - 12..."},
        {"‘a’ „b“ ‚c‛ x−y", nullptr, "'a' \"b\" 'c' x-y"},
        {"São Paulo • Łódź", nullptr, "Sao Paulo ∙ Lódz"},
        {longest.substr(3) + "…", nullptr, longest.substr(3) + "..."},
        {longest.substr(2) + "…", "the text has 201 characters"},
        {"snowman ☃", "holds \"☃\" (U+2603), which the PC cannot show"},
        {"   ", "the text is only blanks"},
        {"\u00A0 \u00A0", "the text is only blanks"},
        {longest, nullptr},
        {"Café à 8h, ½ ▒ ° ±", nullptr},
        {" leading and trailing blanks ", nullptr},
        {"⌂ house", nullptr},
        {"", "the text is empty"},
        {longest + "y", "the text has 201 characters; the book holds 200 at most"},
        {too_many_letters, "has 201 characters"},
        {"tab\there", "the control character U+0009"},
        {"line\nbreak", "the control character U+000A"},
        {"del\x7F", "the control character U+007F"},
        {"smile ☺", "holds \"☺\" (U+263A), which the popup would show as a control code"},
        {"euro €", "holds \"€\" (U+20AC), which the PC cannot show"},
        {"emoji 🙂", "(U+1F642), which the PC cannot show"},
        {"bad \xC3", "is not valid UTF-8 (byte 5)"},
        {"\xC0\xAF", "is not valid UTF-8 (byte 1)"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_text(c.text);
        if (!c.refusal) {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.why();
            EXPECT_EQ(*parsed, c.taken.empty() ? c.text : c.taken);
        } else {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_NE(parsed.why().find(c.refusal), std::string::npos) << parsed.why();
        }
    }
    EXPECT_EQ(to_pc_text("Café ½"), "Caf\x82 \xAB");
    EXPECT_TRUE(text_refusal("nineteen characters", kMaxLabelChars, "the label") == std::nullopt);
    EXPECT_EQ(text_refusal("twenty characters...", kMaxLabelChars, "the label"),
              "the label has 20 characters; the popup shows 19 at most");
}

TEST(Fields, AppointmentLines) {
    const auto a = parse_appointment("2026-12-24 09:30 except-fri-sat  Team meeting ");
    ASSERT_TRUE(a) << a.why();
    EXPECT_EQ(*a, appointment(2026, 12, 24, 9, 30, Repeat::ExceptFriSat, " Team meeting "));
    EXPECT_EQ(format_appointment(*a), "2026-12-24 09:30 except-fri-sat  Team meeting ");
    EXPECT_TRUE(parse_appointment("2026-12-24   9:30   once Dentist"));
    // A hand-edited book's quotes are read in the PC's forms; a text of blanks that an older
    // tsrdesk took still reads, so that such a book is not refused.
    EXPECT_EQ(parse_appointment("2026-12-24 09:30 once Bob’s")->text, "Bob's");
    EXPECT_EQ(parse_appointment("2026-12-24 09:30 once   ")->text, "  ");
    const std::pair<const char*, const char*> bad[] = {
        {"2026-12-24 09:30 weekly", "the text is empty"},
        {"2026-12-24 09:30 weekly ", "the text is empty"},
        {"2026-12-24 09:30", "the repeat rule and the text are missing"},
        {"2026-12-24 25:30 once x", "hours go from 00 to 23"},
        {"2026-02-30 09:30 once x", "February 2026 has 28 days"},
        {"2026-12-24 09:30 often x", "unknown repeat rule \"often\""},
        {"Dentist on Monday", "give it as YYYY-MM-DD"},
    };
    for (const auto& [line, refusal] : bad) {
        const auto parsed = parse_appointment(line);
        EXPECT_FALSE(parsed) << line;
        EXPECT_NE(parsed.why().find(refusal), std::string::npos) << parsed.why();
    }
    EXPECT_EQ(appointment_refusal(appointment(2026, 2, 30, 9, 0, Repeat::Once)),
              "bad date \"2026-02-30\": February 2026 has 28 days");
    EXPECT_FALSE(appointment_refusal(appointment(2026, 2, 28, 9, 0, Repeat::Once)));
}

// The details after a line's rule: read in any order and spelling the book takes, written in
// one form; each refusal names the detail.
TEST(Fields, DetailsOfALine) {
    struct Case {
        const char* line;
        const char* result;  // the line as written back, or the refusal
        bool refused = false;
    };
    const Case cases[] = {
        {"2026-12-24 all-day yearly Birthday", "2026-12-24 all-day yearly Birthday"},
        {"2026-12-22 09:30 weekly;days=tu,th;count=10;until=2027-03-01;except=2027-01-05,"
         "2027-01-07;for=1h30m;remind=10m;rang=2027-01-07 Team",
         "2026-12-22 09:30 weekly;days=tu,th;count=10;until=2027-03-01;except=2027-01-05,"
         "2027-01-07;for=1h30m;remind=10m;rang=2027-01-07 Team"},
        {"2026-12-22 09:30 weekly;remind=60;except=2027-01-07,2027-01-05,2027-01-05;for=90;"
         "days=Thu,TU Team",
         "2026-12-22 09:30 weekly;days=tu,th;except=2027-01-05,2027-01-07;for=1h30m;remind=1h "
         "Team"},
        {"2026-12-24 all-day once;for=3d;remind=-9h Trip",
         "2026-12-24 all-day once;for=3d;remind=-9h Trip"},
        {"2026-12-24 09:30 once;remind=0 Now", "2026-12-24 09:30 once;remind=0m Now"},
        {"2026-12-24 09:30 once;count=3 x", "go with a repeating rule only", true},
        {"2026-12-24 09:30 daily;days=mo x", "weekdays (days=) go with the weekly rule only", true},
        {"2026-12-24 09:30 weekly;days=mo,xx x", "bad weekday \"xx\": give the days as mo,tu",
         true},
        {"2026-12-24 09:30 weekly;count=0 x", "bad count \"0\": give a number of occurrences",
         true},
        {"2026-12-24 09:30 weekly;until=2026-12-01 x",
         "the rule ends (until=2026-12-01) before it begins (2026-12-24)", true},
        {"2026-12-24 09:30 weekly;color=red x", "unknown detail \"color\": the book's details are",
         true},
        {"2026-12-24 09:30 weekly;count=2;count=3 x", "the detail count is given twice", true},
        {"2026-12-24 09:30 weekly;count x", "bad detail \"count\": a detail reads NAME=VALUE",
         true},
        {"2026-12-24 all-day once;for=90m x", "an all-day appointment lasts whole days", true},
        {"2026-12-24 09:30 once;remind=29d x", "bad reminder 29d: it rings from 28 days before",
         true},
        {"2026-12-24 09:30 once;for=1y x", "bad length of time \"1y\": give it as 10m, 1h30m",
         true},
        {"2026-12-24 09:30 once;for=367d x", "an appointment lasts from 1 minute to 366 days",
         true},
        {"2026-12-24 09:30 once;rang=2026-02-30 x", "February 2026 has 28 days", true},
        {"2026-12-24 all-day;for=2d once x", "bad time \"all-day;for=2d\"", true},
        {"2026-12-24 09:30 once;for=30m1h x", "bad length of time \"30m1h\"", true},
    };
    for (const Case& c : cases) {
        const auto a = parse_appointment(c.line);
        if (c.refused) {
            EXPECT_FALSE(a) << c.line;
            EXPECT_NE(a.why().find(c.result), std::string::npos) << c.line << ": " << a.why();
            continue;
        }
        ASSERT_TRUE(a) << c.line << ": " << a.why();
        EXPECT_EQ(format_appointment(*a), c.result);
        EXPECT_FALSE(appointment_refusal(*a)) << c.line;
    }
    // A line as `list` shows it on a day leaves the history mark out.
    std::string listed;
    append_appointment(listed, *parse_appointment("2026-12-22 09:30 daily;rang=2026-12-23 Tea"),
                       ymd(2026, 12, 24));
    EXPECT_EQ(listed, "2026-12-24 09:30 daily Tea");
}

}  // namespace
}  // namespace tsrdesk::book
