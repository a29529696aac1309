// `tsrdesk add`, `list` and `next`: what they print, their exit statuses, and that nothing is
// written when a value is refused or the book is malformed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/cli_run.h"

namespace tsrdesk::app {
namespace {

namespace fs = std::filesystem;

using support::CliRun;

CliRun run(const std::vector<std::string>& args) {
    return support::run_cli(args);
}

std::string read(const fs::path& p) {
    return support::file_text(p);
}

fs::path fresh_book(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / "book_cli_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "appointments";
}

TEST(BookCommands, AddThenListInTimeOrder) {
    const std::string book = fresh_book("add_list").string();
    const CliRun first =
        run({"add", "--book", book, "--date", "2090-12-24", "--time", "14:00", "Dentist"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "added 2090-12-24 14:00 once Dentist\n");
    EXPECT_EQ(run({"add", "--date=2090-12-24", "--time=9:30", "--repeat", "weekly",
                   "--book=" + book, "Team", "meeting"})
                  .status,
              0);
    EXPECT_EQ(run({"add", "--book", book, "--date", "2090-01-01", "--time", "00:00", "--repeat",
                   "yearly", "--", "--new year--"})
                  .status,
              0);
    const CliRun past =
        run({"add", "--book", book, "--date", "1990-01-01", "--time", "08:00", "Gone"});
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.err,
              "tsrdesk: note: 1990-01-01 08:00 has passed, so this appointment will "
              "not ring\n");
    const CliRun listed = run({"list", "--book", book});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "1990-01-01 08:00 once Gone\n"
              "2090-01-01 00:00 yearly --new year--\n"
              "2090-12-24 09:30 weekly Team meeting\n"
              "2090-12-24 14:00 once Dentist\n");
    EXPECT_EQ(read(book), "# tsrdesk appointments 1\n" + listed.out);
}

TEST(BookCommands, RefusedValuesAndUsageErrorsWriteNothing) {
    const fs::path book = fresh_book("refusals");
    ASSERT_EQ(
        run({"add", "--book", book.string(), "--date", "2090-12-24", "--time", "14:00", "Dentist"})
            .status,
        0);
    const std::string before = read(book);
    const std::vector<std::string> base = {"add", "--book", book.string()};
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool usage;
    };
    const Case cases[] = {
        {{"--date", "2090-02-30", "--time", "14:00", "x"},
         "add: bad date \"2090-02-30\": February 2090 has 28 days",
         false},
        {{"--date", "2090-12-24", "--time", "14:60", "x"},
         "add: bad time \"14:60\": minutes go from 00 to 59",
         false},
        {{"--date", "2090-12-24", "--time", "14:00", "--repeat", "hourly", "x"},
         "add: unknown repeat rule \"hourly\"",
         false},
        {{"--date", "2090-12-24", "--time", "14:00", "a text far too long for the popup box"},
         "add: the text has 37 characters; the popup shows 36 at most",
         false},
        {{"--date", "2090-12-24", "--time", "14:00", "price 10 €"},
         "add: the text holds \"€\" (U+20AC), which the PC cannot show",
         false},
        {{"--time", "14:00", "x"}, "add: add needs --date", true},
        {{"--date", "2090-12-24", "x"}, "add: add needs --time", true},
        {{"--date", "2090-12-24", "--time", "14:00"}, "add: add needs the text", true},
        {{"--date", "2090-12-24", "--time", "14:00", "--at", "x"},
         "add: unknown option --at for add",
         true},
        {{"--date", "2090-12-24", "--date", "2090-12-25", "--time", "14:00", "x"},
         "add: --date is given twice",
         true},
        {{"x", "--date"}, "add: --date needs a value", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find("tsrdesk: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.usage) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(run({"list", "--book", book.string(), "extra"}).status, 2);
    EXPECT_EQ(run({"next", "--book"}).status, 2);
    EXPECT_EQ(read(book), before);
}

TEST(BookCommands, AMalformedBookIsNamedByFileAndLineAndKept) {
    const fs::path book = fresh_book("malformed");
    const std::string text =
        "# tsrdesk appointments 1\n2090-12-24 14:00 once x\n2090-12-32 14:00 once y\n";
    std::ofstream(book) << text;
    for (const auto& command :
         {std::vector<std::string>{"list", "--book", book.string()},
          {"next", "--book", book.string()},
          {"add", "--book", book.string(), "--date", "2090-12-24", "--time", "15:00", "z"}}) {
        const CliRun r = run(command);
        EXPECT_EQ(r.status, 1) << command[0];
        EXPECT_NE(r.err.find(book.string() + ":3: bad date \"2090-12-32\""), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(read(book), text);
}

TEST(BookCommands, AReadOnlyBookIsNeitherAddedToNorImportedInto) {
    const fs::path book = fresh_book("read_only");
    ASSERT_EQ(run({"add", "--book", book.string(), "--date", "2090-12-24", "--time", "14:00", "x"})
                  .status,
              0);
    fs::permissions(book, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = read(book);
    const fs::path ics = book.parent_path() / "one.ics";
    std::ofstream(ics) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:y\r\nDTSTART:20901225T100000\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const auto& command : {std::vector<std::string>{"add", "--book", book.string(), "--date",
                                                         "2090-12-25", "--time", "10:00", "y"},
                                {"import", ics.string(), "--book", book.string()}}) {
        const CliRun r = run(command);
        EXPECT_EQ(r.status, 1) << command[0];
        EXPECT_NE(r.err.find("cannot save the book " + book.string() +
                             ": it is read-only (mode 0444); nothing was written"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read(book), before);
    EXPECT_EQ(fs::status(book).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST(BookCommands, NextGivesTheComingAppointmentAndTheTimeLeft) {
    const fs::path book = fresh_book("next");
    EXPECT_EQ(run({"next", "--book", book.string()}).out, "no appointment to come\n");
    run({"add", "--book", book.string(), "--date", "1990-01-01", "--time", "08:00", "Gone"});
    run({"add", "--book", book.string(), "--date", "2099-12-31", "--time", "23:59", "Party"});
    run({"add", "--book", book.string(), "--date", "1990-03-05", "--time", "07:15", "--repeat",
         "monthly", "Rent"});
    const CliRun r = run({"next", "--book", book.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The monthly one rings next, on the 5th of this month or the next, in under 32 days.
    const std::string first_line = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(first_line.substr(7), "-05 07:15 monthly Rent") << r.out;
    const std::string left = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(left.rfind("in ", 0), 0u) << left;
    EXPECT_EQ(left.back(), '\n');
    EXPECT_EQ(left.find("32 days"), std::string::npos) << left;
}

TEST(BookCommands, TheDefaultBookIsInTheXdgDataDirectory) {
    const fs::path data = fs::path(::testing::TempDir()) / "book_cli_test" / "xdg";
    fs::remove_all(data);
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const CliRun r = run({"add", "--date", "2090-12-24", "--time", "14:00", "Dentist"});
    const CliRun listed = run({"list"});
    if (saved)
        ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listed.out, "2090-12-24 14:00 once Dentist\n");
    EXPECT_TRUE(fs::exists(data / "tsrdesk" / "appointments"));
}

TEST(BookCommands, HelpNamesTheBookCommands) {
    const std::string help = run({"--help"}).out;
    for (const char* word : {"tsrdesk add --date YYYY-MM-DD --time HH:MM [--repeat RULE]",
                             "tsrdesk list [--book FILE]", "tsrdesk next [--book FILE]",
                             "except-fri-sat", "XDG_DATA_HOME"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace tsrdesk::app
