// The watch's ringing on its headless PC, at moments the test chooses: what rings as the desk
// rings it (one minute's appointments in turn, across 1999/2000, the book's last day, steps of
// the clock), the bell between watches and a desk on one book, and a watch stopped and started
// again, which neither rings twice nor passes over what came meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "apps/watch/alarm_notifier.h"
#include "apps/watch/watch_ringer.h"
#include "apps/watch/watch_waits.h"
#include "cable/scratch_dir.h"
#include "desk/book/book_error.h"
#include "desk/book/fields.h"
#include "shell/desk_fixture.h"
#include "support/cli_run.h"

namespace tsrdesk::app {
namespace {

using namespace std::chrono;
using cable::testing::ScratchDir;
using platform::CalendarTime;

constexpr const char* kHeader = "# tsrdesk appointments 1\n";

CalendarTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return {y, mo, d, h, mi, s};
}

// The texts of what rang, in order, each with "(late)" when it rang after its minute.
std::vector<std::string> texts(const WatchRinger::Wake& wake) {
    std::vector<std::string> out;
    for (const auto& r : wake.rang)
        out.push_back(r.appointment.text + (r.at > r.alarm ? " (late)" : ""));
    return out;
}
using Texts = std::vector<std::string>;

class Book {
  public:
    explicit Book(const std::string& lines) { write(lines); }
    void write(const std::string& lines) const {
        std::ofstream(path(), std::ios::binary) << kHeader << lines;
    }
    [[nodiscard]] std::filesystem::path path() const { return dir_ / "appointments"; }
    [[nodiscard]] std::string lines() const {
        // After the header, which names the form the book needed.
        const std::string text = support::file_text(path());
        return text.substr(text.find('\n') + 1);
    }

  private:
    ScratchDir dir_;
};

TEST(WatchRinger, AMinutesAppointmentsRingInTurnAndTheBookFollows) {
    const Book saved(
        "2026-12-24 10:00 once Alpha\n2026-12-24 10:00 once Bravo\n"
        "2026-12-24 10:00 daily Charlie\n2026-12-24 10:05 once Later\n");
    WatchRinger ringer(saved.path(), at(2026, 12, 24, 9, 59, 30));
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 9, 59, 30))), Texts{});
    EXPECT_TRUE(ringer.rings());
    ASSERT_TRUE(ringer.next_alarm());
    EXPECT_EQ(book::format_moment(*ringer.next_alarm()), "2026-12-24 10:00");

    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 10, 0))), (Texts{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(saved.lines(),
              "2026-12-24 10:00 once;rang=2026-12-24 Alpha\n"
              "2026-12-24 10:00 once;rang=2026-12-24 Bravo\n"
              "2026-12-24 10:00 daily;rang=2026-12-24 Charlie\n2026-12-24 10:05 once Later\n");
    EXPECT_EQ(book::format_moment(*ringer.next_alarm()), "2026-12-24 10:05");
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 10, 0, 40))), Texts{}) << "nothing twice";
}

// The queue the desk writes: a reminder rings ahead of the start and its line names the start;
// an all-day appointment rings only with a reminder, and the watch does not wake for one
// without.
TEST(WatchRinger, RemindersRingAheadAndAnAllDayOneOnlyWithOne) {
    const Book saved(
        "2026-12-24 all-day once Holiday\n2026-12-24 10:30 once;remind=10m Dentist\n"
        "2026-12-25 all-day yearly;remind=1h Birthday\n");
    WatchRinger ringer(saved.path(), at(2026, 12, 23, 23, 59));
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 23, 23, 59))), Texts{});
    ASSERT_TRUE(ringer.next_alarm());
    EXPECT_EQ(book::format_moment(*ringer.next_alarm()), "2026-12-24 10:20")
        << "the dentist's reminder, not the holiday's midnight";
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 0, 0))), Texts{});

    const WatchRinger::Wake dentist = ringer.wake(at(2026, 12, 24, 10, 20));
    ASSERT_EQ(texts(dentist), Texts{"Dentist"});
    const WatchRinger::Rang& d = dentist.rang.front();
    EXPECT_EQ(book::format_moment(d.when), "2026-12-24 10:30");
    EXPECT_EQ(alarm_line({d.appointment.text, d.when, d.alarm, d.at, d.appointment.repeat,
                          d.appointment.all_day, d.notice}),
              "2026-12-24 10:30 Dentist")
        << "ten minutes early, saying when it starts, and not late";
    EXPECT_EQ(book::format_moment(*ringer.next_alarm()), "2026-12-24 23:00");

    const WatchRinger::Wake birthday = ringer.wake(at(2026, 12, 24, 23, 0));
    ASSERT_EQ(texts(birthday), Texts{"Birthday"});
    const WatchRinger::Rang& b = birthday.rang.front();
    EXPECT_EQ(alarm_line({b.appointment.text, b.when, b.alarm, b.at, b.appointment.repeat,
                          b.appointment.all_day, b.notice}),
              "2026-12-25 all day Birthday");
    EXPECT_EQ(saved.lines(),
              "2026-12-24 all-day once Holiday\n"
              "2026-12-24 10:30 once;remind=10m;rang=2026-12-24 Dentist\n"
              "2026-12-25 all-day yearly;remind=1h;rang=2026-12-25 Birthday\n");
}

// Each case: the book, the wakes and what each rings, and the book after.
TEST(WatchRinger, TheCenturyAndTheBooksLastDayRingAsOnTheDesk) {
    struct Case {
        std::string name, lines;
        std::vector<std::pair<CalendarTime, Texts>> wakes;
        std::string after;
    };
    const Case cases[] = {
        {"1999 into 2000",
         "1999-12-15 23:59 monthly Rent\n1999-12-31 23:59 daily Tea\n"
         "2000-01-01 00:00 once New year\n2000-01-02 08:00 once Work\n",
         {{at(1999, 12, 31, 23, 58, 30), {}},
          {at(1999, 12, 31, 23, 59), {"Tea"}},
          {at(2000, 1, 1, 0, 0), {"New year"}}},
         "1999-12-15 23:59 monthly Rent\n1999-12-31 23:59 daily;rang=1999-12-31 Tea\n"
         "2000-01-01 00:00 once;rang=2000-01-01 New year\n2000-01-02 08:00 once Work\n"},
        {"the book's last day",
         "2099-12-31 23:59 daily Last tea\n",
         {{at(2099, 12, 31, 23, 59), {"Last tea"}}, {at(2099, 12, 31, 23, 59, 40), {}}},
         "2099-12-31 23:59 daily;rang=2099-12-31 Last tea\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Book saved(c.lines);
        WatchRinger ringer(saved.path(), c.wakes.front().first);
        for (const auto& [when, rings] : c.wakes) {
            const WatchRinger::Wake wake = ringer.wake(when);
            EXPECT_EQ(texts(wake), rings) << "at " << when.hour << ":" << when.minute;
            for (const auto& r : wake.rang) {
                if (r.kind == book::QueueChange::Kind::Ended) {
                    EXPECT_NE(r.notice.find("rings no more"), std::string::npos) << r.notice;
                }
            }
        }
        EXPECT_EQ(saved.lines(), c.after);
    }
    const Book last("2099-12-31 23:59 daily Last tea\n");
    WatchRinger ringer(last.path(), at(2099, 12, 31, 23, 59));
    ringer.wake(at(2099, 12, 31, 23, 59));
    EXPECT_FALSE(ringer.next_alarm()) << "it rings no more";
}

// Forward, what the clock passed over rings at once, each appointment once; back, nothing rings
// twice.
TEST(WatchRinger, StepsOfTheClockRingWhatWasPassedOverOnce) {
    const Book saved(
        "2026-12-24 10:00 daily Daily\n2026-12-24 11:00 once Eleven\n"
        "2026-12-24 12:00 weekly Noon\n");
    WatchRinger ringer(saved.path(), at(2026, 12, 24, 10, 0));
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 10, 0))), Texts{"Daily"});
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 13, 0))), (Texts{"Eleven (late)", "Noon (late)"}));
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 9, 30))), Texts{});
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 10, 0))), Texts{});
    EXPECT_EQ(saved.lines(),
              "2026-12-24 10:00 daily;rang=2026-12-24 Daily\n"
              "2026-12-24 11:00 once;rang=2026-12-24 Eleven\n"
              "2026-12-24 12:00 weekly;rang=2026-12-24 Noon\n");
}

// The watch's record in the bell: started again, it rings what came while it was stopped, once,
// late, and nothing that had rung; a first watch owes from its own start, as a desk does.
TEST(WatchRinger, StoppedAndStartedAgainItNeitherRepeatsNorSkips) {
    const Book saved(
        "2026-12-24 10:00 once Before\n2026-12-24 10:00 daily Daily\n"
        "2026-12-24 10:30 once Meanwhile\n2026-12-24 10:35 daily Tea\n");
    {
        WatchRinger first(saved.path(), at(2026, 12, 24, 9, 0));
        EXPECT_EQ(texts(first.wake(at(2026, 12, 24, 10, 0))), (Texts{"Before", "Daily"}));
        first.stop(at(2026, 12, 24, 10, 10));
    }
    WatchRinger again(saved.path(), at(2026, 12, 24, 11, 0));
    EXPECT_EQ(texts(again.wake(at(2026, 12, 24, 11, 0))),
              (Texts{"Meanwhile (late)", "Tea (late)"}));
    EXPECT_EQ(saved.lines(),
              "2026-12-24 10:00 once;rang=2026-12-24 Before\n"
              "2026-12-24 10:00 daily;rang=2026-12-24 Daily\n"
              "2026-12-24 10:30 once;rang=2026-12-24 Meanwhile\n"
              "2026-12-24 10:35 daily;rang=2026-12-24 Tea\n");

    const Book fresh("2026-12-24 10:30 once Before the start\n");
    WatchRinger newcomer(fresh.path(), at(2026, 12, 24, 11, 0));
    EXPECT_EQ(texts(newcomer.wake(at(2026, 12, 24, 11, 0))), Texts{});
}

// The first watch to wake holds the bell; the other stands by, and takes over from the first
// one's record when the first ends, however it ends (here without a word: as if killed).
TEST(WatchRinger, TwoWatchesOnOneBookRingEachAlarmOnce) {
    const Book saved("2026-12-24 10:00 once First\n2026-12-24 10:15 once Second\n");
    auto one = std::make_unique<WatchRinger>(saved.path(), at(2026, 12, 24, 9, 59));
    WatchRinger two(saved.path(), at(2026, 12, 24, 9, 59));
    one->wake(at(2026, 12, 24, 9, 59));
    const WatchRinger::Wake standing = two.wake(at(2026, 12, 24, 9, 59));
    EXPECT_FALSE(two.rings());
    EXPECT_FALSE(standing.took_bell);
    EXPECT_EQ(two.holder().rfind("tsrdesk watch (pid ", 0), 0u) << two.holder();

    EXPECT_EQ(texts(one->wake(at(2026, 12, 24, 10, 0))), Texts{"First"});
    EXPECT_EQ(texts(two.wake(at(2026, 12, 24, 10, 0))), Texts{});
    one.reset();
    const WatchRinger::Wake taking = two.wake(at(2026, 12, 24, 10, 20));
    EXPECT_TRUE(taking.took_bell);
    EXPECT_EQ(texts(taking), Texts{"Second (late)"});
    EXPECT_EQ(saved.lines(),
              "2026-12-24 10:00 once;rang=2026-12-24 First\n"
              "2026-12-24 10:15 once;rang=2026-12-24 Second\n");
}

TEST(WatchRinger, ABookThatCannotBeUsedIsRefusedAtTheStartAndToldLater) {
    const Book broken("2026-12-24 10:00 once Fine\nnot an appointment\n");
    EXPECT_THROW(WatchRinger(broken.path(), at(2026, 12, 24, 9, 0)), book::BookError);
    const Book read_only("2026-12-24 10:00 once Fine\n");
    std::filesystem::permissions(read_only.path(), std::filesystem::perms::owner_read);
    try {
        WatchRinger ringer(read_only.path(), at(2026, 12, 24, 9, 0));
        ADD_FAILURE() << "a book the watch cannot save is refused";
    } catch (const book::BookError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }

    const Book saved("2026-12-24 10:00 once Fine\n");
    WatchRinger ringer(saved.path(), at(2026, 12, 24, 9, 0));
    ringer.wake(at(2026, 12, 24, 9, 0));
    saved.write("garbage\n");
    const WatchRinger::Wake wake = ringer.wake(at(2026, 12, 24, 9, 30));
    ASSERT_TRUE(wake.problem);
    EXPECT_NE(wake.problem->find(":2: "), std::string::npos) << *wake.problem;
    EXPECT_EQ(texts(ringer.wake(at(2026, 12, 24, 10, 0))), Texts{"Fine"})
        << "it rings what it last read";
}

// The moment a watch sleeps until, in a zone with summer time: an hour that is skipped ends at
// its end; of an hour that comes twice, the first coming.
TEST(WatchWaits, TheNextAlarmsInstantFollowsSummerTime) {
    const char* before = std::getenv("TZ");
    const std::string kept = before ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    struct Case {
        book::Moment alarm;
        std::time_t now, expected;
    };
    const auto local = [](int y, unsigned mo, unsigned d, int h, int mi) {
        return book::Moment{local_days{year{y} / mo / d}} + hours{h} + minutes{mi};
    };
    const auto utc = [](int y, unsigned mo, unsigned d, int h, int mi) {
        const sys_seconds t = sys_days{year{y} / mo / d} + hours{h} + minutes{mi};
        return static_cast<std::time_t>(t.time_since_epoch().count());
    };
    const Case cases[] = {
        // Winter: UTC+1.
        {local(2027, 1, 5, 10, 0), utc(2027, 1, 5, 8, 0), utc(2027, 1, 5, 9, 0)},
        // 02:30 on 28 March 2027 does not come: 02:00 CET is 03:00 CEST, at 01:00 UTC.
        {local(2027, 3, 28, 2, 30), utc(2027, 3, 27, 20, 0), utc(2027, 3, 28, 1, 0)},
        // Summer time begins on the way: 09:00 CEST is 07:00 UTC.
        {local(2027, 3, 28, 9, 0), utc(2027, 3, 27, 20, 0), utc(2027, 3, 28, 7, 0)},
        // 02:30 on 31 October 2027 comes twice: first in summer time, 00:30 UTC.
        {local(2027, 10, 31, 2, 30), utc(2027, 10, 30, 20, 0), utc(2027, 10, 31, 0, 30)},
        // A moment that has come already: now.
        {local(2027, 1, 5, 10, 0), utc(2027, 1, 5, 9, 30), utc(2027, 1, 5, 9, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(first_instant_reading(c.alarm, c.now), c.expected)
            << book::format_moment(c.alarm);
    if (before)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// A desk and a watch on one book: whichever took the bell first rings, the other stands by
// (the desk says so on its Today panel), and the one that stays takes over from the other's
// record when it ends. The desk runs in virtual time from 1991-06-03 09:00.
TEST(WatchAndDesk, OnOneBookEachAlarmRingsOnce) {
    using shell::testing::DeskMachine;
    using shell::testing::has;
    {
        DeskMachine desk;
        std::ofstream(desk.options.book_file)
            << kHeader << "1991-06-03 09:01 once Standup\n1991-06-03 09:05 once Coffee\n";
        WatchRinger watch(desk.options.book_file, at(1991, 6, 3, 9, 0));
        std::vector<std::string> rang_in_watch;
        const auto ringing = desk.step("", 65s);  // 09:01:05
        desk.then(ringing, [&] {
            for (const auto& t : texts(watch.wake(at(1991, 6, 3, 9, 1, 5))))
                rang_in_watch.push_back(t);
        });
        desk.step("<Esc><Esc>");
        desk.step("<F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(has(desk.screen(ringing), "║ Standup")) << desk.screen(ringing);
        EXPECT_EQ(rang_in_watch, Texts{}) << "the desk took the bell first";
        EXPECT_FALSE(watch.rings());
        // The desk has ended at about 09:01: the watch takes over and owes what came since.
        const WatchRinger::Wake taking = watch.wake(at(1991, 6, 3, 9, 6));
        EXPECT_TRUE(taking.took_bell);
        EXPECT_EQ(texts(taking), Texts{"Coffee (late)"});
    }
    {
        DeskMachine desk;
        std::ofstream(desk.options.book_file) << kHeader << "1991-06-03 09:01 once Standup\n";
        WatchRinger watch(desk.options.book_file, at(1991, 6, 3, 9, 0));
        watch.wake(at(1991, 6, 3, 9, 0));
        ASSERT_TRUE(watch.rings());
        const auto shown = desk.step("", 65s);  // 09:01:05: no popup
        desk.step("<F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_FALSE(has(desk.screen(shown), "║ Standup")) << desk.screen(shown);
        EXPECT_TRUE(has(desk.screen(shown), "are rung by tsrdesk watch (pid"))
            << desk.screen(shown);
        EXPECT_EQ(texts(watch.wake(at(1991, 6, 3, 9, 1, 10))), Texts{"Standup"});
    }
}

}  // namespace
}  // namespace tsrdesk::app
