// The appointment form's fields: an appointment shown in them and read back is the same one,
// the fields a rule has no room for are left out, and what rang stays marked only while the
// appointment falls as it did.
#include <gtest/gtest.h>

#include "desk/book/fields.h"
#include "desk/shell/appointments/appointment_entry.h"

namespace tsrdesk::shell {
namespace {

book::Appointment line(const std::string& text) {
    const auto a = book::parse_appointment(text);
    EXPECT_TRUE(a) << a.why();
    return *a;
}

TEST(AppointmentEntry, AnAppointmentShownAndReadBackIsTheSame) {
    struct Case {
        const char* line;
        const char* ends;  // what the Ends field shows
    } const cases[] = {
        {"2026-12-24 09:30 once Dentist", ""},
        {"2026-12-24 09:30 once;for=45m;remind=1h Dentist", "10:15"},
        {"2026-12-24 23:00 once;for=2h Night train", "01:00"},
        {"2026-12-24 23:00 once;for=1d2h Night train", "+1d2h"},
        {"2026-12-24 all-day yearly;remind=-9h Birthday", ""},
        {"2026-12-24 all-day once;for=3d Trip", "2026-12-26"},
        {"2026-12-22 09:30 weekly;days=tu,th;count=10;until=2027-03-01;except=2027-01-05,"
         "2027-01-07;for=1h;remind=10m;rang=2027-01-07 Team",
         "10:30"},
    };
    for (const Case& c : cases) {
        const book::Appointment a = line(c.line);
        const AppointmentEntry e = entry_of(a);
        EXPECT_EQ(e.ends, c.ends) << c.line;
        const auto back = appointment_of(e, a);
        ASSERT_TRUE(back) << c.line << ": " << back.why();
        EXPECT_EQ(book::format_appointment(*back), c.line);
    }
}

TEST(AppointmentEntry, WhatTheRuleHasNoRoomForIsLeftOutAndWhatRangFollowsTheDay) {
    const book::Appointment team =
        line("2026-12-22 09:30 weekly;days=tu,th;count=10;rang=2026-12-24 Team");
    AppointmentEntry e = entry_of(team);
    e.repeat = book::Repeat::Daily;  // weekdays belong to a weekly rule
    EXPECT_FALSE(applies(e, EntryField::Weekdays));
    EXPECT_EQ(book::format_appointment(*appointment_of(e, team)),
              "2026-12-22 09:30 daily;count=10 Team")
        << "the rule changed: what rang of the old one is not marked on the new";
    e.repeat = book::Repeat::Once;
    EXPECT_EQ(book::format_appointment(*appointment_of(e, team)), "2026-12-22 09:30 once Team");
    e = entry_of(team);
    e.text = "Team (room 4)";
    EXPECT_EQ(book::format_appointment(*appointment_of(e, team)),
              "2026-12-22 09:30 weekly;days=tu,th;count=10;rang=2026-12-24 Team (room 4)")
        << "a new text changes nothing of what rang";
    e.all_day = true;
    EXPECT_FALSE(applies(e, EntryField::Time));
    EXPECT_EQ(book::format_appointment(*appointment_of(e, team)),
              "2026-12-22 all-day weekly;days=tu,th;count=10 Team (room 4)");

    e = entry_of(team);
    for (const auto& [field, text, why] :
         {std::tuple{&AppointmentEntry::ends, "9:3x", "bad time \"9:3x\""},
          std::tuple{&AppointmentEntry::ends, "+0m", "give a length after the +"},
          std::tuple{&AppointmentEntry::weekdays, "tue,someday", "bad weekday \"someday\""},
          std::tuple{&AppointmentEntry::times, "0", "bad count \"0\""},
          std::tuple{&AppointmentEntry::until, "2026-12-01", "the rule ends (until=2026-12-01)"},
          std::tuple{&AppointmentEntry::left_out, "2026-12-29,soon", "bad date \"soon\""},
          std::tuple{&AppointmentEntry::reminder, "1y", "bad length of time \"1y\""}}) {
        AppointmentEntry bad = e;
        bad.*field = text;
        const auto refused = appointment_of(bad, team);
        EXPECT_FALSE(refused) << text;
        EXPECT_NE(refused.why().find(why), std::string::npos) << refused.why();
    }
}

}  // namespace
}  // namespace tsrdesk::shell
