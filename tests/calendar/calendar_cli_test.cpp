// `tsrdesk import` and `tsrdesk export`: what they print, their exit statuses, and that the
// book is left exactly as it was whenever an import is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/command_options.h"
#include "calendar_fixtures.h"
#include "desk/calendar/libical_handles.h"
#include "support/cli_run.h"

namespace tsrdesk::app {
namespace {

namespace fs = std::filesystem;
using namespace calendar::testing;

using support::CliRun;
using support::file_text;
using support::run_cli;

// A directory for one test, named after the process because other test runs may share the
// temporary directory, and removed with what the test wrote in it.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name)
        : path_(fs::path(::testing::TempDir()) /
                ("calendar_cli_test-" + std::to_string(::getpid())) / name) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        fs::remove(path_.parent_path(), ignored);  // when no other test's directory is left
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

fs::path write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

const std::string kTwoGoodOneBad =
    vcalendar(vevent({"SUMMARY:Standup", "DTSTART:20900105T093000", "RRULE:FREQ=WEEKLY"}) +
              vevent({"SUMMARY:Board", "DTSTART:20900106T100000", "RRULE:FREQ=WEEKLY;INTERVAL=2"}) +
              vevent({"SUMMARY:Dentist", "DTSTART:20900107T140000"}));

TEST(CalendarCommands, RefusedEventsImportNothingUnlessSkipped) {
    const LocalTimeZone utc(kUtc);
    const ScratchDir scratch("skip");
    const fs::path& dir = scratch.path();
    const std::string ics = write_file(dir / "work.ics", kTwoGoodOneBad).string();
    const std::string book = (dir / "appointments").string();
    ASSERT_EQ(
        run_cli({"add", "--book", book, "--date", "2090-01-01", "--time", "08:00", "New year"})
            .status,
        0);
    const std::string before = file_text(book);

    const CliRun refused = run_cli({"import", ics, "--book", book});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "tsrdesk: import: " + ics +
                  ": the book cannot hold 1 event as it is:\n"
                  "  line 9: \"Board\" 2090-01-06 10:00: its RRULE repeats every 2 weeks "
                  "(INTERVAL); the book repeats every day, week, month or year\n"
                  "tsrdesk: import: nothing was imported; --skip imports the other 2 events\n");
    EXPECT_EQ(file_text(book), before);

    const CliRun skipped = run_cli({"import", "--skip", ics, "--book=" + book});
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(skipped.out, "imported 2 appointments from " + ics + "\n");
    EXPECT_NE(skipped.err.find("skipped 1 event that the book cannot hold:\n  line 9: \"Board\""),
              std::string::npos)
        << skipped.err;
    EXPECT_EQ(run_cli({"list", "--book", book}).out,
              "2090-01-01 08:00 once New year\n"
              "2090-01-05 09:30 weekly Standup\n"
              "2090-01-07 14:00 once Dentist\n");

    // Again: what the book holds already is said, and nothing is written.
    const std::string imported = file_text(book);
    const CliRun again = run_cli({"import", "--skip", ics, "--book", book});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out,
              "already in the book: 2090-01-05 09:30 weekly Standup\n"
              "already in the book: 2090-01-07 14:00 once Dentist\n"
              "imported 0 appointments from " +
                  ics + "\n");
    EXPECT_EQ(file_text(book), imported);
}

TEST(CalendarCommands, UnreadableAndMalformedFilesLeaveTheBookAsItWas) {
    const LocalTimeZone utc(kUtc);
    const ScratchDir scratch("malformed");
    const fs::path& dir = scratch.path();
    const std::string book = (dir / "appointments").string();
    ASSERT_EQ(
        run_cli({"add", "--book", book, "--date", "2090-01-01", "--time", "08:00", "x"}).status, 0);
    const std::string before = file_text(book);
    const std::string broken =
        write_file(dir / "broken.ics",
                   vcalendar(vevent({"SUMMARY:a", "DTSTART:20900101T100000"}) +
                             crlf_lines({"BEGIN:VEVENT", "SUMMARY:b", "DTSTART 20900102T100000",
                                         "END:VEVENT"})))
            .string();
    struct Case {
        std::string file;
        std::string message;
    } const cases[] = {
        {broken, broken + ":10: Got a data line, but could not find a property name or "
                          "component begin tag: DTSTART 20900102T100000; nothing was imported"},
        {(dir / "missing.ics").string(), "cannot read " + (dir / "missing.ics").string()},
        {dir.string(), "cannot read " + dir.string() + ": it is a directory"},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli({"import", c.file, "--book", book});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("tsrdesk: import: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(file_text(book), before);
    }
    EXPECT_FALSE(fs::exists(dir / "other-book"));
    run_cli({"import", broken, "--book", (dir / "other-book").string()});
    EXPECT_FALSE(fs::exists(dir / "other-book")) << "a refused import creates no book";
}

TEST(CalendarCommands, ExportToStandardOutputOrAFileReplacedWhole) {
    const LocalTimeZone utc(kUtc);
    const ScratchDir scratch("export");
    const fs::path& dir = scratch.path();
    const std::string book = (dir / "appointments").string();
    run_cli({"add", "--book", book, "--date", "2090-01-05", "--time", "9:30", "--repeat",
             "except-fri-sat", "Standup"});
    const CliRun shown = run_cli({"export", "--book", book});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const calendar::ComponentPtr parsed(icalparser_parse_string(shown.out.c_str()));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(icalcomponent_count_components(parsed.get(), ICAL_VEVENT_COMPONENT), 1);
    EXPECT_NE(shown.out.find("DTSTART:20900105T093000\r\n"), std::string::npos) << shown.out;
    const CliRun dash = run_cli({"export", "-", "--book", book});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out.substr(0, 17), "BEGIN:VCALENDAR\r\n") << "- is the standard output";
    EXPECT_FALSE(fs::exists("-"));
    // Into a pipe (or /dev/stdout) the calendar alone is written, and the pipe stays.
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = file_text(pipe); });
    const CliRun into_pipe = run_cli({"export", pipe.string(), "--book", book});
    reader.join();
    EXPECT_EQ(into_pipe.status, 0) << into_pipe.err;
    EXPECT_EQ(into_pipe.out, "");
    EXPECT_EQ(piped.substr(0, 17), "BEGIN:VCALENDAR\r\n");
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

    const fs::path out = dir / "out.ics";
    write_file(out, "old content");
    const CliRun written = run_cli({"export", out.string(), "--book", book});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "exported 1 appointment to " + out.string() + "\n");
    EXPECT_EQ(file_text(out).substr(0, 17), "BEGIN:VCALENDAR\r\n");
    EXPECT_FALSE(fs::exists(dir / ".out.ics.new"));

    const CliRun imported = run_cli({"import", out.string(), "--book", (dir / "copy").string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(file_text(dir / "copy"), file_text(book));

    const CliRun unwritable =
        run_cli({"export", (dir / "no-such-dir" / "x.ics").string(), "--book", book});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot save " + (dir / "no-such-dir" / "x.ics").string()),
              std::string::npos)
        << unwritable.err;
    const CliRun onto_book = run_cli({"export", book, "--book", book});
    EXPECT_EQ(onto_book.status, 2);
    EXPECT_NE(onto_book.err.find(book + " is the book itself"), std::string::npos);
    EXPECT_EQ(file_text(dir / "copy"), file_text(book));
    const std::string none = (dir / "none").string();
    std::ofstream(none) << "# tsrdesk appointments 1\n";
    const CliRun empty = run_cli({"export", "--book", none});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out.find("BEGIN:VEVENT"), std::string::npos);
}

TEST(CalendarCommands, UsageErrors) {
    const ScratchDir scratch("usage");
    const std::string book = (scratch.path() / "appointments").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"import", "--book", book}, "import: import needs the .ics file to read"},
        {{"import", "a.ics", "b.ics", "--book", book}, "import: import reads one file, not 2"},
        {{"import", "a.ics", "--skip=yes", "--book", book}, "import: --skip takes no value"},
        {{"import", "a.ics", "--skip", "--skip", "--book", book}, "import: --skip is given twice"},
        {{"import", "a.ics", "--force", "--book", book}, "import: unknown option --force"},
        {{"export", "a.ics", "b.ics", "--book", book}, "export: export writes one file, not 2"},
        {{"export", "--skip", "--book", book}, "export: unknown option --skip"},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err.rfind("tsrdesk: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), kHelpPointer);
    }
    EXPECT_FALSE(fs::exists(book));
    const std::string help = run_cli({"--help"}).out;
    for (const char* line : {"tsrdesk import FILE.ics [--skip] [--book FILE]",
                             "tsrdesk export [FILE.ics] [--book FILE]"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

// A calendar of 10,000 events goes in whole (its speed is measured by calendar_bench).
TEST(CalendarCommands, TenThousandEvents) {
    const LocalTimeZone utc(kUtc);
    const ScratchDir scratch("many");
    const fs::path& dir = scratch.path();
    std::string events;
    for (int i = 0; i < 10000; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "DTSTART:2090%02d%02dT%02d%02d00", 1 + i % 12,
                      1 + i % 28, i % 24, i % 60);
        events += vevent({"UID:" + std::to_string(i), "SUMMARY:Event " + std::to_string(i), start,
                          i % 3 == 0 ? "RRULE:FREQ=WEEKLY" : "X-N:1"});
    }
    const std::string ics = write_file(dir / "many.ics", vcalendar(events)).string();
    const std::string book = (dir / "appointments").string();
    const CliRun r = run_cli({"import", ics, "--book", book});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
    EXPECT_EQ(r.out, "imported 10000 appointments from " + ics + "\n");
    const std::string listed = run_cli({"list", "--book", book}).out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 10000);
}

}  // namespace
}  // namespace tsrdesk::app
