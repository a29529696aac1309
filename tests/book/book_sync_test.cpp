// The desk's round: the popup rings, the book and its file follow, and what another program
// added meanwhile is queued too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desk/book/book_format.h"
#include "desk/book/book_sync.h"
#include "desk_machine.h"

namespace tsrdesk::book {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(BookSync, TheFileFollowsThePopupAndOtherProgramsChanges) {
    const fs::path dir = fs::path(::testing::TempDir()) / "book_sync_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "appointments";
    BookFile file(path);
    file.add(appointment(2026, 12, 24, 10, 0, Repeat::Once, "Dentist"));
    file.add(appointment(2026, 12, 24, 10, 1, Repeat::Daily, "Tea"));

    DeskMachine d(moment(2026, 12, 24, 9, 59), 50);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book = file.load();
    EXPECT_EQ(synchronize(alarms, file, book).published, AlarmList::Publish::Written);
    EXPECT_EQ(alarms.queued().size(), 2u);

    const Appointment lunch = appointment(2026, 12, 24, 12, 0, Repeat::Once, "Lunch");
    BookFile(path).add(lunch);  // `tsrdesk add` while the desk runs
    d.esc_after(seconds(30));
    d.esc_after(seconds(90));
    d.machine.idle(seconds(100));

    const SyncResult result = synchronize(alarms, file, book);
    EXPECT_TRUE(result.reloaded);
    ASSERT_EQ(result.changes.size(), 2u);
    EXPECT_EQ(result.changes[0].kind, QueueChange::Kind::Advanced);
    EXPECT_EQ(result.changes[1].kind, QueueChange::Kind::Rang);
    EXPECT_EQ(result.published, AlarmList::Publish::Written);
    const year_month_day today = ymd(2026, 12, 24);
    const Appointment dentist =
        rang_on(appointment(2026, 12, 24, 10, 0, Repeat::Once, "Dentist"), today);
    const Appointment tea = rang_on(appointment(2026, 12, 24, 10, 1, Repeat::Daily, "Tea"), today);
    EXPECT_EQ(book.appointments(), (std::vector<Appointment>{dentist, tea, lunch}));
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), format_book(book));
    ASSERT_EQ(alarms.queued().size(), 2u);
    EXPECT_EQ(alarms.queued()[0].appointment, lunch);
    EXPECT_EQ(d.alarm_time(), 0x1200);
}

}  // namespace
}  // namespace tsrdesk::book
