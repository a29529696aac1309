// The desk as a person meets it: the whole `tsrdesk` on a terminal of the test's, keys typed,
// the screen read, the files read afterwards. Appointments of one minute each ring, one after
// the other; a demo clock works on a copy of the book; the clock follows summer time and the
// hour it skips still rings; the year 2000 rings over a popup open across midnight; the month
// view and the book's search take the terminal's keys; a hangup in the middle of the note keeps
// what was typed.
#include <gtest/gtest.h>

#include <thread>

#include "cable/scratch_dir.h"
#include "desk_process.h"

namespace tsrdesk::app {
namespace {

using namespace std::chrono_literals;
using cable::testing::ScratchDir;
using testing::DeskProcess;
using testing::file;
using testing::kEsc;
using testing::write_file;

constexpr const char* kHeader = "# tsrdesk appointments 1\n";

// The copy of the book that a desk on a demo clock works on, in `dir`; empty while none.
std::filesystem::path demo_copy(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("tsrdesk-demo-"))
            return entry.path() / "appointments";
    return {};
}

// Waits up to five seconds for `path` to hold `text`.
bool holds(const std::filesystem::path& path, const std::string& text) {
    for (int i = 0; i < 50 && file(path) != text; ++i)
        std::this_thread::sleep_for(100ms);
    return file(path) == text;
}

// A desk with the book `book` in a scratch folder, on a demo clock from `date` and `time`.
class DemoDesk {
  public:
    DemoDesk(const std::string& book, const char* date, const char* time,
             DeskProcess::Environment env = {})
        : book_(book) {
        write_file(dir_ / "appointments", book);
        env.emplace_back("TMPDIR", (dir_ / "").string());
        desk.emplace(std::vector<std::string>{"--quiet", "--book", (dir_ / "appointments").string(),
                                              "--date", date, "--time", time},
                     std::move(env));
    }

    // Each text pops up in its turn, and one Esc closes it.
    void rings_in_turn(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            const std::string shown = std::string("║ ") + text;
            ASSERT_TRUE(desk->wait_for(shown, 15s)) << text << "\n" << desk->screen();
            EXPECT_NE(desk->row(24).find("Esc Close the alarm"), std::string::npos)
                << desk->row(24);
            desk->type(kEsc);
            ASSERT_TRUE(desk->wait_gone(shown)) << desk->screen();
        }
    }
    // The copy comes to hold `text`; after the desk has quit, the book is as it was and the
    // copy has gone with the desk.
    void ends_with_copy(const std::string& text) {
        const std::filesystem::path copy = demo_copy(dir_ / "");
        ASSERT_FALSE(copy.empty()) << "no copy of the book for the demo clock";
        EXPECT_TRUE(holds(copy, text)) << file(copy);
        EXPECT_EQ(desk->quit(), 0);
        EXPECT_EQ(file(dir_ / "appointments"), book_) << "the demo clock changed the book";
        EXPECT_FALSE(std::filesystem::exists(copy));
    }

    std::optional<DeskProcess> desk;

  private:
    ScratchDir dir_;
    std::string book_;
};

TEST(DeskOnATerminal, AppointmentsOfOneMinuteEachRingOnACopyOfTheBook) {
    DemoDesk d(std::string(kHeader) + "2098-03-02 10:00 once Alpha one\n" +
                   "2098-03-02 10:00 once Bravo two\n" + "2098-03-02 10:00 daily Charlie three\n",
               "2098-03-02", "09:59:57");
    if (!d.desk->started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(d.desk->wait_for("Today, from a copy of the book (demo clock)"))
        << d.desk->screen();
    d.rings_in_turn({"Alpha one", "Bravo two", "Charlie three"});
    d.ends_with_copy(
        "# tsrdesk appointments 2\n2098-03-02 10:00 once;rang=2098-03-02 Alpha one\n"
        "2098-03-02 10:00 once;rang=2098-03-02 Bravo two\n"
        "2098-03-02 10:00 daily;rang=2098-03-02 Charlie three\n");
}

TEST(DeskOnATerminal, SummerTimeMovesTheClockOnAndTheHourItSkipsStillRings) {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "the zone Europe/Berlin is not installed (apt-get install tzdata)";
    DemoDesk d(std::string(kHeader) + "2027-03-28 02:30 once In the skipped hour\n" +
                   "2027-03-28 03:00 once On the hour\n",
               "2027-03-28", "01:59:57", {{"TZ", "Europe/Berlin"}});
    if (!d.desk->started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(d.desk->wait_for("Sun 28 Mar 27 01:59")) << d.desk->screen();
    ASSERT_TRUE(d.desk->wait_for("Sun 28 Mar 27 03:00", 10s)) << d.desk->screen();
    d.rings_in_turn({"In the skipped hour", "On the hour"});
    d.ends_with_copy(
        "# tsrdesk appointments 2\n2027-03-28 02:30 once;rang=2027-03-28 In the skipped hour\n"
        "2027-03-28 03:00 once;rang=2027-03-28 On the hour\n");
}

// The popup of 23:59 stands open across midnight, and the first alarm of 2000 replaces it at
// its minute, the popup's count at 02; one Esc then closes them both.
TEST(DeskOnATerminal, TheYear2000RingsOverAPopupOpenAcrossMidnight) {
    DemoDesk d(std::string(kHeader) + "1999-12-31 23:59 once Last minute\n" +
                   "2000-01-01 00:00 once New century\n",
               "1999-12-31", "23:59:57");
    if (!d.desk->started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(d.desk->wait_for("║ Last minute")) << d.desk->screen();
    ASSERT_TRUE(d.desk->wait_for("00/01/01 00:00 tsrdesk 02", 10s)) << d.desk->screen();
    d.rings_in_turn({"New century"});
    d.ends_with_copy(
        "# tsrdesk appointments 2\n1999-12-31 23:59 once;rang=1999-12-31 Last minute\n"
        "2000-01-01 00:00 once;rang=2000-01-01 New century\n");
}

// The terminal's own keys reach the month view and the book's search: Tab from the Today
// panel, the arrows and PgUp/PgDn as the terminal sends them, F and a text in the editor.
TEST(DeskOnATerminal, APersonGoesThroughTheMonthAndFindsInTheBook) {
    DemoDesk d(std::string(kHeader) + "1991-06-03 09:30 weekly Team meeting\n" +
                   "1991-06-12 18:00 once Cinema with Anna\n",
               "1991-06-03", "09:00");
    DeskProcess& desk = *d.desk;
    if (!desk.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(desk.wait_for("Tab: the month")) << desk.screen();
    desk.type("\t");
    ASSERT_TRUE(desk.wait_for("║ 23  3•  4   5   6   7   8   9  ║")) << desk.screen();
    desk.type("\x1b[6~");  // PgDn
    ASSERT_TRUE(desk.wait_for("═ Jul 1991 ═")) << desk.screen();
    desk.type("\x1b[5~\x1b[B\x1b[C\x1b[C");  // PgUp, Down, Right, Right: Wed 12 Jun
    ASSERT_TRUE(desk.wait_for("│ 18:00  Cinema with Anna")) << desk.screen();
    EXPECT_TRUE(desk.wait_for("Week 24 of 1991: 1 appointment on Wed 12 Jun 1991."));
    desk.type(kEsc);
    ASSERT_TRUE(desk.wait_for("Tab: the month")) << desk.screen();
    desk.type("a");
    ASSERT_TRUE(desk.wait_for("Team meeting")) << desk.screen();
    desk.type("f");
    ASSERT_TRUE(desk.wait_for("║ Text: ")) << desk.screen();
    desk.type("ANNA\r");
    ASSERT_TRUE(desk.wait_for("1 of 2 hold \"ANNA\"; Esc shows them all")) << desk.screen();
    EXPECT_TRUE(desk.wait_gone("Team meeting")) << desk.screen();
    desk.type(kEsc);
    EXPECT_TRUE(desk.wait_for("Team meeting")) << desk.screen();
    d.ends_with_copy(std::string(kHeader) + "1991-06-03 09:30 weekly Team meeting\n" +
                     "1991-06-12 18:00 once Cinema with Anna\n");
}

TEST(DeskOnATerminal, AHangupWhileTypingTheNoteKeepsWhatWasTyped) {
    ScratchDir dir;
    DeskProcess desk({"--quiet", "--book", (dir / "appointments").string()});
    if (!desk.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(desk.wait_for("Appointments")) << desk.screen();
    desk.type("n");
    ASSERT_TRUE(desk.wait_for("Kept in")) << desk.screen();
    desk.type("half a sentence");
    ASSERT_TRUE(desk.wait_for("> half a sentence")) << desk.screen();
    desk.signal(SIGHUP);
    EXPECT_EQ(desk.wait_exit(), 128 + SIGHUP);
    EXPECT_EQ(file(dir / "note"), "half a sentence\n");
}

}  // namespace
}  // namespace tsrdesk::app
