// alarmpop on a machine with both services: the due test, the popup, rescheduling, the clock
// alarm, a replacing second alarm and the century offset.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "alarmpop/layout.h"
#include "platform/dos.h"
#include "support/resident_machine.h"
#include "support/screen_region.h"
#include "support/text_page.h"

namespace tsrdesk::alarmpop {
namespace {

using namespace platform;
using support::Picture;
using support::shows;
using support::whole_rows;
namespace L = layout;

const std::string kDots(80, '.');

// Rows 1 to 5 of the screen of dots with a box of three rows on rows 2 to 4 at the left edge.
Picture box_on_dots(const std::string& title, const std::string& text) {
    std::string bottom = "╚";
    const int width = static_cast<int>(support::cells_in(title));
    for (int i = 0; i < width - 2; ++i)
        bottom += "═";
    bottom += "╝";
    const std::string dots(static_cast<std::size_t>(80 - width), '.');
    return {kDots, title + dots, text + dots, bottom + dots, kDots};
}

struct Entry {
    std::uint8_t day, month, year, hour, minute, repeat;
    std::string text;
};

// A machine with the three programs, and an appointment application's block with its queue.
struct AlarmMachine : support::ResidentMachine {
    explicit AlarmMachine(CalendarTime start = {1993, 5, 17, 14, 29, 50})
        : ResidentMachine(support::Residents::All, support::at_clock(start)) {
        block = *machine.dos().allocate(0x40);
        machine.memory().fill(FarPtr{block, 0}, 0x400, 0);
        machine.memory().write_string(FarPtr{block, L::kLabelText}, "Memo ");
        const FarPtr sysserv = machine.vector(0x61);
        machine.set_vector(0x61,
                           machine.add_host_routine([this, sysserv](Machine& m, Registers& r) {
                               if (r.ax == 0x1D00) ++nothing_shown;
                               m.chain(sysserv, r);
                           }));
        Registers sdb = machine.caller_registers();
        sdb.ax = 0x2200;
        machine.interrupt(0x61, sdb);
        system_data = sdb.ds;
        machine.segment(system_data).set(L::alarmListSegment, block);
        for (int i = 0; i < 80 * 25; ++i)
            machine.memory().write8(FarPtr{0xB800, static_cast<std::uint16_t>(2 * i)}, '.');
    }

    // Entries in queue order; the clock alarm is set for the first, as the application does.
    void queue(const std::vector<Entry>& entries) {
        std::uint16_t at = 0x200;
        const SegmentView b = machine.segment(block);
        b.set(L::alarmCount, static_cast<std::uint8_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const std::uint8_t head[] = {e.day, e.month, e.year, e.hour, e.minute, e.repeat};
            machine.memory().write_bytes(FarPtr{block, at}, head);
            machine.memory().write_string(FarPtr{block, static_cast<std::uint16_t>(at + 6)},
                                          e.text);
            b.set(L::alarm_order(static_cast<int>(i)), at);
            at = static_cast<std::uint16_t>(at + 0x30);
        }
        if (!entries.empty()) set_alarm(entries[0].hour, entries[0].minute);
    }
    void set_alarm(std::uint8_t hour, std::uint8_t minute) {
        Registers r = machine.caller_registers();
        r.ax = 0x0600;
        r.cx = Registers::word(hour, minute);
        r.dx = 0;
        machine.interrupt(0x1A, r);
    }
    bool alarm_set() {
        machine.out8(0x70, 0x0B);
        return (machine.in8(0x71) & 0x20) != 0;
    }
    std::string row(int r) { return machine.screen().row_text(r); }
    void esc_at(int seconds_from_now) {
        const std::vector<KeyEvent> esc = {KeyEvent::stroke(0x011B)};
        machine.keyboard().type_at(
            machine.now() + to_pit_clocks(std::chrono::seconds(seconds_from_now)), esc);
    }
    void at(int seconds_from_now, std::function<void()> fn) {
        machine.schedule(machine.now() + to_pit_clocks(std::chrono::seconds(seconds_from_now)),
                         std::move(fn));
    }
    // Esc 30 s from now answers the popup of an entry due by then; the machine runs on to
    // `run_seconds` from now.
    void esc_then_run(int run_seconds = 40) {
        esc_at(30);
        machine.idle(std::chrono::seconds(run_seconds));
    }
    // The same, and the screen 20 s from now, while that popup shows.
    std::optional<Screen> popup_until_esc(int run_seconds = 40) {
        std::optional<Screen> popup;
        at(20, [&] { popup = machine.screen(); });
        esc_then_run(run_seconds);
        return popup;
    }
    [[nodiscard]] std::uint8_t count() { return machine.segment(block).get(L::alarmCount); }
    [[nodiscard]] std::uint16_t order(int i) {
        return machine.segment(block).get(L::alarm_order(i));
    }

    std::uint16_t block = 0;
    std::uint16_t system_data = 0;
    int nothing_shown = 0;
};

TEST(Alarm, ADueEntryPopsUpUntilEscAndTheScreenComesBack) {
    AlarmMachine a;
    a.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 0, "Call Bob"},
             {0x18, 0x05, 0x93, 0x09, 0x00, 0, "Dentist"}});
    const std::string before = a.machine.screen().text();
    const std::optional<Screen> popup = a.popup_until_esc(45);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(shows(*popup, whole_rows(1, 5),
                      box_on_dots("╔ 93/05/17 14:30 Memo 01 ╗", "║ Call Bob               ║")));
    EXPECT_EQ(a.machine.screen().text(), before) << "the popup leaves nothing behind";
    EXPECT_EQ(a.count(), 1) << "a once entry is dropped";
    EXPECT_EQ(a.order(0), 0x230);
    EXPECT_TRUE(a.alarm_set()) << "armed for the next entry";
    EXPECT_EQ(a.machine.segment(a.block).get(L::popupDepth), 0);
    EXPECT_EQ(a.nothing_shown, 0);
    EXPECT_EQ(a.machine.nesting_depth(), 0);
    EXPECT_GT(a.machine.speaker().tones().size(), 30u) << "the alarm sounded";
}

TEST(Alarm, EntriesOfEarlierDaysAreDueLaterDaysAreNot) {
    AlarmMachine yesterday;
    yesterday.queue({{0x16, 0x05, 0x93, 0x14, 0x30, 0, "late"}});
    yesterday.esc_then_run();
    EXPECT_EQ(yesterday.count(), 0);
    EXPECT_FALSE(yesterday.alarm_set()) << "an empty queue leaves the alarm reset";

    AlarmMachine tomorrow;
    tomorrow.queue({{0x18, 0x05, 0x93, 0x14, 0x30, 0, "later"}});
    tomorrow.machine.idle(std::chrono::seconds(40));
    EXPECT_EQ(tomorrow.count(), 1);
    EXPECT_TRUE(tomorrow.alarm_set()) << "it looks again at the same time tomorrow";
    EXPECT_EQ(tomorrow.nothing_shown, 1);
    EXPECT_TRUE(shows(tomorrow.machine.screen(), whole_rows(0, 25), Picture(25, kDots)));

    // Across the ends of 1999 and 2099 the day before and the day after go by their true dates.
    struct Case {
        CalendarTime clock;
        Entry entry;
        bool due;
    };
    const Case across[] = {
        {{1999, 12, 31, 14, 29, 50}, {0x01, 0x01, 0x64, 0x14, 0x30, 0, "2000"}, false},
        {{2000, 1, 1, 14, 29, 50}, {0x31, 0x12, 0x99, 0x14, 0x30, 0, "1999"}, true},
        {{2099, 12, 31, 14, 29, 50}, {0x01, 0x01, 0x64, 0x14, 0x30, 0, "2100"}, false},
        {{2100, 1, 1, 14, 29, 50}, {0x31, 0x12, 0xFD, 0x14, 0x30, 0, "2099"}, true},
    };
    for (const auto& c : across) {
        AlarmMachine a(c.clock);
        a.queue({c.entry});
        a.esc_then_run();
        EXPECT_EQ(a.count(), c.due ? 0 : 1) << c.clock.year << ", entry of " << c.entry.text;
        EXPECT_EQ(a.nothing_shown, c.due ? 0 : 1) << c.clock.year << ", entry of " << c.entry.text;
    }
}

TEST(Alarm, NoBlockOrAnEmptyQueue) {
    AlarmMachine none;
    none.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 0, "x"}});
    none.machine.segment(none.system_data).set(L::alarmListSegment, std::uint16_t{0});
    none.machine.idle(std::chrono::seconds(40));
    EXPECT_TRUE(none.alarm_set());
    EXPECT_EQ(none.nothing_shown, 1);

    AlarmMachine empty;
    empty.queue({});
    empty.set_alarm(0x14, 0x30);
    empty.machine.idle(std::chrono::seconds(40));
    EXPECT_FALSE(empty.alarm_set());
    EXPECT_EQ(empty.nothing_shown, 1);
}

TEST(Alarm, ASecondDueAlarmReplacesThePopup) {
    AlarmMachine a;
    a.queue(
        {{0x17, 0x05, 0x93, 0x14, 0x30, 0, "first"}, {0x17, 0x05, 0x93, 0x14, 0x31, 0, "second"}});
    std::optional<Screen> first, second;
    a.at(30, [&] { first = a.machine.screen(); });   // 14:30:20
    a.at(85, [&] { second = a.machine.screen(); });  // 14:31:15
    a.at(1, [&] { a.esc_at(99); });                  // Esc at 14:31:40
    const std::string before = a.machine.screen().text();
    a.machine.idle(std::chrono::seconds(130));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(shows(*first, whole_rows(1, 5),
                      box_on_dots("╔ 93/05/17 14:30 Memo 01 ╗", "║ first                  ║")));
    EXPECT_TRUE(shows(*second, whole_rows(1, 5),
                      box_on_dots("╔ 93/05/17 14:31 Memo 02 ╗", "║ second                 ║")));
    EXPECT_NE(a.row(3).find('.'), std::string::npos);
    EXPECT_EQ(a.machine.screen().text(), before);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.machine.segment(a.block).get(L::popupDepth), 0);
    EXPECT_EQ(a.machine.nesting_depth(), 0);
    EXPECT_EQ(a.machine.pic().state().in_service, 0) << "nothing left in service";
}

TEST(Alarm, AnActivationWithNothingDueReturnsToTheWaitingPopup) {
    AlarmMachine a;
    a.queue(
        {{0x17, 0x05, 0x93, 0x14, 0x30, 0, "now"}, {0x18, 0x05, 0x93, 0x14, 0x31, 0, "tomorrow"}});
    std::optional<Screen> during;
    a.at(90, [&] { during = a.machine.screen(); });  // 14:31:20, after the second activation
    a.at(1, [&] { a.esc_at(110); });
    a.machine.idle(std::chrono::seconds(140));
    ASSERT_TRUE(during);
    EXPECT_TRUE(shows(*during, whole_rows(1, 5),
                      box_on_dots("╔ 93/05/17 14:30 Memo 01 ╗", "║ now                    ║")))
        << "the first popup still shows";
    EXPECT_EQ(a.nothing_shown, 1);
    EXPECT_EQ(a.count(), 1);
    EXPECT_TRUE(shows(a.machine.screen(), whole_rows(0, 25), Picture(25, kDots)));
}

TEST(Alarm, DailyEntryMovesToTomorrowAndStaysFirst) {
    AlarmMachine a;
    a.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 1, "daily"}});
    a.esc_then_run();
    ASSERT_EQ(a.count(), 1);
    const std::vector<std::uint8_t> date = a.machine.memory().read_bytes(FarPtr{a.block, 0x200}, 5);
    EXPECT_EQ(date, (std::vector<std::uint8_t>{0x18, 0x05, 0x93, 0x14, 0x30}));
    EXPECT_TRUE(a.alarm_set());
}

TEST(Alarm, OtherCenturiesCarryTheOffsetInTheYearAndShowTheClocksYear) {
    AlarmMachine a({2005, 6, 1, 8, 59, 50});
    a.queue({{0x01, 0x06, 0x69, 0x09, 0x00, 0, "2005"}});
    const std::optional<Screen> popup = a.popup_until_esc();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(shows(*popup, whole_rows(1, 5),
                      box_on_dots("╔ 05/06/01 09:00 Memo 01 ╗", "║ 2005                   ║")));
    EXPECT_EQ(a.count(), 0);
}

// From 30 December of `first_year` to the last day of the next year, every day: the clock
// jumps to two seconds before 09:00 and before 09:01 and the clock alarm fires through IRQ 8
// and INT 70h into INT 4Ah. Each popup is noted by the title and text of its box when uiserv
// has drawn it, and closed by an Esc a second later. The sound is off, so the popup waits for
// that Esc alone.
std::vector<std::string> ring_for_a_year(int first_year, const std::vector<Entry>& entries) {
    AlarmMachine a({first_year, 12, 30, 8, 0, 0});
    Registers quiet = a.machine.caller_registers();
    quiet.ax = 0x1807;
    quiet.dx = 0;
    a.machine.interrupt(0x61, quiet);
    std::vector<std::string> rings;
    const FarPtr uiserv = a.machine.vector(0x60);
    a.machine.set_vector(0x60, a.machine.add_host_routine([&](Machine& m, Registers& r) {
        const bool box = r.ah() == 0x12;
        m.chain(uiserv, r);
        if (!box) return;
        const std::string title = a.row(2), text = a.row(3);
        const std::size_t frame = std::string("╔ ").size();
        rings.push_back(title.substr(frame, 14) + " " +
                        text.substr(frame, text.find(' ', frame) - frame));
        a.esc_at(1);
    }));
    a.queue(entries);
    using namespace std::chrono;
    const sys_days last{year{first_year + 1} / December / 31};
    for (sys_days d{year{first_year} / December / 30}; d <= last; d += days{1}) {
        const year_month_day ymd{d};
        for (const int minute : {0, 1}) {
            a.machine.rtc().set_time(CalendarTime{int(ymd.year()), int(unsigned(ymd.month())),
                                                  int(unsigned(ymd.day())), 8 + minute,
                                                  (59 + minute) % 60, 58});
            a.machine.idle(seconds(5));
            EXPECT_TRUE(shows(a.machine.screen(), whole_rows(0, 25), Picture(25, kDots)))
                << "no box left on the screen";
        }
    }
    EXPECT_EQ(a.count(), entries.size()) << "repeating entries stay queued";
    return rings;
}

// A monthly entry of the 31st (lowered to 29 February, it keeps that day) and a yearly one,
// across the end of 2027 and the leap year 2028, and each alone and both together across the
// end of 1999, where the advanced entry's year byte 64h must sort after the other's 99h.
TEST(Alarm, MonthlyAndYearlyEntriesRingOnTheirDaysForAYear) {
    const auto two = [](int v) { return std::string{char('0' + v / 10 % 10), char('0' + v % 10)}; };
    const auto monthly = [&](int y0) {
        std::vector<std::string> rings = {two(y0) + "/12/31 09:00 monthly",
                                          two(y0 + 1) + "/01/31 09:00 monthly"};
        for (int month = 2; month <= 12; ++month)
            rings.push_back(two(y0 + 1) + "/" + two(month) + "/29 09:00 monthly");
        return rings;
    };
    const auto yearly = [&](int y0) {
        return std::vector<std::string>{two(y0) + "/12/31 09:01 yearly",
                                        two(y0 + 1) + "/12/31 09:01 yearly"};
    };
    const Entry monthly99{0x31, 0x12, 0x99, 0x09, 0x00, 4, "monthly"};
    const Entry yearly99{0x31, 0x12, 0x99, 0x09, 0x01, 5, "yearly"};
    EXPECT_EQ(ring_for_a_year(1999, {monthly99}), monthly(1999));
    EXPECT_EQ(ring_for_a_year(1999, {yearly99}), yearly(1999));
    std::vector<std::string> both99 = monthly(1999);
    both99.insert(both99.begin() + 1, yearly(1999)[0]);
    both99.push_back(yearly(1999)[1]);
    EXPECT_EQ(ring_for_a_year(1999, {monthly99, yearly99}), both99);

    std::vector<std::string> both = monthly(2027);
    both.insert(both.begin() + 1, yearly(2027)[0]);
    both.push_back(yearly(2027)[1]);
    EXPECT_EQ(ring_for_a_year(2027, {{0x31, 0x12, 0x8B, 0x09, 0x00, 4, "monthly"},
                                     {0x31, 0x12, 0x8B, 0x09, 0x01, 5, "yearly"}}),
              both);
}

TEST(Alarm, AStalePopupDepthWithNoPopupShowingStartsAPopup) {
    AlarmMachine a;
    a.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 0, "stale"}});
    a.machine.segment(a.block).set(L::popupDepth, std::uint8_t{3});
    const std::optional<Screen> popup = a.popup_until_esc();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(shows(*popup, whole_rows(1, 5),
                      box_on_dots("╔ 93/05/17 14:30 Memo 01 ╗", "║ stale                  ║")));
    EXPECT_EQ(a.machine.segment(a.block).get(L::popupDepth), 0);
}

TEST(Alarm, TooLongTextsAreCutToTheMessageBuffer) {
    AlarmMachine a;
    a.machine.memory().write_string(FarPtr{a.block, L::kLabelText}, std::string(39, 'L'));
    a.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 1, std::string(60, 'T')}});
    a.esc_then_run();
    EXPECT_EQ(a.order(0), 0x200) << "alarmOrder right after messageBuffer is untouched";
    const auto message =
        a.machine.memory().read_bytes(FarPtr{a.block, L::kMessageBuffer}, L::kMessageBytes);
    EXPECT_EQ(message[L::kMessageBytes - 1], 0) << "the list ends inside the buffer";
}

// A label and a text longer than the popup area allows: the title shows 19 characters of the
// label and the line 36 of the text, so the box spans columns 0 to 39, and after Esc the page
// is as it was, characters and attributes, in an 80- and a 40-column mode.
TEST(Alarm, TheBoxOfLongTextsStaysWithinTheSavedAreaAndTheScreenComesBackWhole) {
    for (const std::uint8_t mode : {0x03, 0x01}) {
        AlarmMachine a;
        const int columns = support::set_patterned_text_mode(a.machine, mode);
        a.machine.memory().write_string(FarPtr{a.block, L::kLabelText},
                                        "Label of twenty-five char");
        const std::string text = "A text of fifty characters, longer than the box..";
        a.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 0, text}});
        const auto page = [&] { return support::text_page(a.machine); };
        const auto before = page();
        std::optional<Screen> box;
        std::vector<std::uint8_t> during;
        a.at(20, [&] {
            box = a.machine.screen();
            during = page();
        });
        a.esc_then_run();
        ASSERT_TRUE(box);
        std::string bottom = "╚";
        for (int i = 0; i < 38; ++i)
            bottom += "═";
        EXPECT_TRUE(shows(*box, {2, 0, 3, 40},
                          {"╔ 93/05/17 14:30 Label of twenty-fiv01 ╗",
                           "║ " + text.substr(0, 36) + " ║", bottom + "╝"}))
            << "mode " << int(mode);
        for (int row = 2; row <= 4; ++row)
            for (int column = 40; column < columns; ++column)
                for (int byte = 0; byte < 2; ++byte) {
                    const auto at = static_cast<std::size_t>((row * columns + column) * 2 + byte);
                    ASSERT_EQ(during[at], before[at])
                        << "the box ends at column 39: " << row << "," << column;
                }
        EXPECT_EQ(page(), before) << "nothing of the box stays, mode " << int(mode);
    }
}

TEST(Alarm, WithTheSoundOffTheEntryIsRescheduledAtOnce) {
    AlarmMachine a;
    Registers off = a.machine.caller_registers();
    off.ax = 0x1807;
    off.dx = 0;
    a.machine.interrupt(0x61, off);
    a.queue({{0x17, 0x05, 0x93, 0x14, 0x30, 0, "quiet"}});
    std::uint8_t count_while_shown = 0xFF;
    a.at(15, [&] { count_while_shown = a.count(); });
    a.esc_then_run();
    EXPECT_EQ(count_while_shown, 0);
    EXPECT_TRUE(a.machine.speaker().tones().empty());
}

}  // namespace
}  // namespace tsrdesk::alarmpop
