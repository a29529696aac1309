// `tsrdesk add`, `list` and `next`: what they print, their exit statuses, and that nothing is
// written when a value is refused or the book is malformed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/command_options.h"
#include "desk/book/fields.h"
#include "support/cli_run.h"
#include "support/fifo_guard.h"

namespace tsrdesk::app {
namespace {

namespace fs = std::filesystem;

using support::CliRun;

CliRun run(const std::vector<std::string>& args) {
    return support::run_cli(args);
}

using support::file_text;

fs::path fresh_book(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / "book_cli_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "appointments";
}

// The details of an appointment as options, each written into its line, each refusal with the
// detail it names; nothing is written on a refusal.
TEST(BookCommands, AddTakesTheDetailsOfCalendars) {
    const std::string book = fresh_book("details").string();
    const std::vector<std::string> date = {"add", "--book", book, "--date", "2090-12-19"};
    struct Case {
        std::vector<std::string> args;
        std::string result;  // the line added, or the refusal
        int status = 0;
    } const cases[] = {
        {{"--time", "09:30", "--end", "10:45", "--days", "tu,th", "--count", "10", "--remind",
          "10m", "Team"},
         "2090-12-19 09:30 weekly;days=tu,th;count=10;for=1h15m;remind=10m Team"},
        {{"--time", "23:00", "--end", "01:00", "Night train"},
         "2090-12-19 23:00 once;for=2h Night train"},
        {{"--all-day", "--repeat", "yearly", "Birthday"}, "2090-12-19 all-day yearly Birthday"},
        {{"--all-day", "--end", "2090-12-30", "--remind", "-9h", "Holiday"},
         "2090-12-19 all-day once;for=12d;remind=-9h Holiday"},
        {{"--time", "07:00", "--repeat", "daily", "--until", "2090-12-31", "--except",
          "2090-12-25,2090-12-24", "--for", "45", "Walk"},
         "2090-12-19 07:00 daily;until=2090-12-31;except=2090-12-24,2090-12-25;for=45m Walk"},
        {{"--time", "09:30", "--end", "10:00", "--for", "1h", "x"},
         "give --end or --for, not both",
         2},
        {{"--all-day", "--time", "09:30", "x"}, "an all-day appointment takes no --time", 2},
        {{"--time", "09:30", "--count", "3", "x"},
         "a count, an end day or exceptions go with a repeating rule only",
         2},
        {{"--time", "09:30", "--repeat", "daily", "--days", "mo", "x"},
         "weekdays (days=) go with the weekly rule only",
         2},
        {{"--time", "09:30", "--days", "monday", "x"}, "bad weekday \"monday\"", 2},
        {{"--time", "09:30", "--remind", "soon", "x"}, "bad length of time \"soon\"", 2},
        {{"--time", "09:30", "--remind", "30d", "x"}, "bad reminder 30d", 2},
        {{"--all-day", "--end", "2090-12-01", "x"},
         "the last day (--end 2090-12-01) comes before",
         2},
        {{"--time", "09:30", "--repeat", "weekly", "--until", "2090-12-01", "x"},
         "the rule ends (until=2090-12-01) before it begins",
         2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = date;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = run(args);
        EXPECT_EQ(r.status, c.status) << c.result << ": " << r.err;
        if (c.status == 0)
            EXPECT_EQ(r.out, "added " + c.result + "\n");
        else
            EXPECT_NE(r.err.find("tsrdesk: add: " + c.result), std::string::npos) << r.err;
    }
    EXPECT_EQ(file_text(book),
              "# tsrdesk appointments 2\n"
              "2090-12-19 all-day yearly Birthday\n"
              "2090-12-19 all-day once;for=12d;remind=-9h Holiday\n"
              "2090-12-19 07:00 daily;until=2090-12-31;except=2090-12-24,2090-12-25;for=45m Walk\n"
              "2090-12-19 09:30 weekly;days=tu,th;count=10;for=1h15m;remind=10m Team\n"
              "2090-12-19 23:00 once;for=2h Night train\n");
}

TEST(BookCommands, KeepPastSaysAndSetsHowLongTheBookKeepsWhatRang) {
    const std::string book = fresh_book("keep_past").string();
    ASSERT_EQ(run({"add", "--book", book, "--date", "2090-12-19", "--time", "9:00", "x"}).status,
              0);
    EXPECT_EQ(run({"keep-past", "--book", book}).out,
              "the book keeps what has rung its last for 30 days (the default)\n");
    EXPECT_EQ(run({"keep-past", "1", "--book", book}).out,
              "the book keeps what has rung its last for 1 day\n");
    EXPECT_EQ(run({"keep-past", "forever", "--book", book}).out,
              "the book keeps what has rung its last for ever\n");
    EXPECT_EQ(file_text(book),
              "# tsrdesk appointments 2\nkeep-past forever\n2090-12-19 09:00 once x\n");
    const CliRun bad = run({"keep-past", "-1", "--book", book});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "tsrdesk: keep-past: bad keep-past \"-1\": give a number of days, 0 to 36525, or "
              "forever\n");
    EXPECT_EQ(run({"keep-past", "1", "2", "--book", book}).status, 2);
    EXPECT_EQ(run({"keep-past", "--book", book + ".missing"}).status, 1);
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
    EXPECT_EQ(file_text(book), "# tsrdesk appointments 1\n" + listed.out);
}

TEST(BookCommands, RefusedValuesAndUsageErrorsWriteNothing) {
    const fs::path book = fresh_book("refusals");
    ASSERT_EQ(
        run({"add", "--book", book.string(), "--date", "2090-12-24", "--time", "14:00", "Dentist"})
            .status,
        0);
    const std::string before = file_text(book);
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
        {{"--date", "2090-12-24", "--time", "14:00", std::string(201, 'x')},
         "add: the text has 201 characters; the book holds 200 at most",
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
        EXPECT_EQ(r.err.find("tsrdesk --help") != std::string::npos, c.usage) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(run({"list", "--book", book.string(), "extra"}).status, 2);
    EXPECT_EQ(run({"next", "--book"}).status, 2);
    EXPECT_EQ(file_text(book), before);
}

// The command line as a person meets it: each case's exit status, the first line it prints on
// standard error, and what the file it names as the book holds afterwards. Every case starts
// from the same book; DIR stands for its folder.
TEST(BookCommands, WhatAPersonTypesAndWhatTheyAreTold) {
    const fs::path dir = fresh_book("cases").parent_path();
    const std::string book = (dir / "appointments").string();
    const std::string one = "# tsrdesk appointments 1\n2090-12-24 14:00 once Dentist\n";
    std::ofstream(dir / "quotes.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
           "SUMMARY:Ann’s “party” – bring…\r\nDTSTART:20901225T180000\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
    const auto in_dir = [&](std::string text) {
        for (std::size_t at; (at = text.find("DIR")) != std::string::npos;)
            text.replace(at, 3, dir.string());
        return text;
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string first_line;    // of standard error, "" when nothing is printed there
        std::string book_after;    // of the file that --book names; "" when there is none
        bool usage_error = false;  // then a second line points to --help, and nothing more
    };
    const std::string add = "--date=2090-12-25";
    const Case cases[] = {
        // A text of blanks would show nothing, and its export would not import again.
        {{"add", "--book", book, add, "--time=10:00", "   "},
         2,
         "tsrdesk: add: the text is only blanks; give the words that the popup should show",
         one},
        // Typographic quotes and dashes are taken in the forms the PC has, without a word.
        {{"add", "--book", book, add, "--time=10:00", "Bob’s", "“talk”", "–", "10…"},
         0,
         "",
         one + "2090-12-25 10:00 once Bob's \"talk\" - 10...\n"},
        {{"import", "DIR/quotes.ics", "--book", book},
         0,
         "",
         one + "2090-12-25 18:00 once Ann's \"party\" - bring...\n"},
        {{"add", "--book", book, add, "--time=10:00", "snow ☃"},
         2,
         "tsrdesk: add: the text holds \"☃\" (U+2603), which the PC cannot show",
         one},
        // A mistyped --book: nothing there to read, and no folder made to write.
        {{"list", "--book", "DIR/apointments"},
         1,
         "tsrdesk: there is no book at DIR/apointments: check the name; `tsrdesk add --book "
         "DIR/apointments ...` starts a new book there",
         ""},
        {{"next", "--book=DIR/apointments"},
         1,
         "tsrdesk: there is no book at DIR/apointments: check the name; `tsrdesk add --book "
         "DIR/apointments ...` starts a new book there",
         ""},
        {{"export", "--book", "DIR/apointments"},
         1,
         "tsrdesk: export: there is no book at DIR/apointments: check the name; `tsrdesk add "
         "--book DIR/apointments ...` starts a new book there",
         ""},
        {{"add", "--book", "DIR/typo/appointments", add, "--time=10:00", "x"},
         1,
         "tsrdesk: cannot save the book DIR/typo/appointments: there is no folder DIR/typo; "
         "nothing was written (tsrdesk makes a book's file, never its folders: check the name, "
         "or make the folder first)",
         ""},
        {{"add", "--book", "DIR/second", add, "--time=10:00", "x"},
         0,
         "tsrdesk: note: there was no book at DIR/second, so a new one was started there",
         "# tsrdesk appointments 1\n2090-12-25 10:00 once x\n"},
        {{"import", "DIR/quotes.ics", "--book", "DIR/third"},
         0,
         "tsrdesk: note: there was no book at DIR/third, so a new one was started there",
         "# tsrdesk appointments 1\n2090-12-25 18:00 once Ann's \"party\" - bring...\n"},
        // A usage error gives its reason and one line that points to --help.
        {{"add", "--book", book, add, "x", "--time"},
         2,
         "tsrdesk: add: --time needs a value",
         one,
         true},
        {{"list", "--book", book, "--all"},
         2,
         "tsrdesk: list: unknown option --all for list",
         one,
         true},
        {{"lsit"}, 2, "tsrdesk: unknown command lsit", one, true},
    };
    for (const Case& c : cases) {
        std::ofstream(book, std::ios::trunc) << one;
        fs::remove(dir / "second");
        fs::remove(dir / "third");
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(in_dir(arg));
        const CliRun r = run(args);
        std::string typed = "tsrdesk";
        for (const std::string& arg : args)
            typed += " " + arg;
        SCOPED_TRACE(typed);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), in_dir(c.first_line));
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1) == kHelpPointer, c.usage_error) << r.err;
        std::string named = book;  // the file that --book names, in either form
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--book") named = args[i + 1];
            if (args[i].starts_with("--book=")) named = args[i].substr(7);
        }
        EXPECT_EQ(file_text(named), in_dir(c.book_after));
    }
    EXPECT_FALSE(fs::exists(dir / "typo"));
}

// `list` shows each appointment where it stands, as `next` does: a repeating one at its coming
// occurrence, not at the start it was written with years ago; and in that order.
TEST(BookCommands, ListShowsWhenEachAppointmentComesNext) {
    const fs::path book = fresh_book("list_next");
    std::ofstream(book) << "# tsrdesk appointments 1\n"
                           "1990-01-01 08:00 once Gone\n"
                           "2020-01-06 09:00 weekly Stand-up\n"
                           "2090-12-24 14:00 once Dentist\n";
    const CliRun r = run({"list", "--book", book.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string gone, weekly, dentist;
    std::getline(lines, gone);
    std::getline(lines, weekly);
    std::getline(lines, dentist);
    EXPECT_EQ(gone, "1990-01-01 08:00 once Gone") << r.out;
    EXPECT_EQ(dentist, "2090-12-24 14:00 once Dentist") << r.out;
    const auto when = book::parse_date(weekly.substr(0, 10));
    ASSERT_TRUE(when) << r.out;
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::sys_days day{*when};
    EXPECT_EQ(std::chrono::weekday{day}, std::chrono::Monday) << weekly;
    EXPECT_GE(day, today - std::chrono::days{1}) << weekly;  // the host's zone may be behind UTC
    EXPECT_LE(day, today + std::chrono::days{8}) << weekly;
    EXPECT_EQ(weekly.substr(10), " 09:00 weekly Stand-up");
    EXPECT_EQ(run({"next", "--book", book.string()}).out.substr(0, weekly.size()), weekly)
        << "list and next agree";
    EXPECT_NE(file_text(book).find("\n2020-01-06 09:00 weekly Stand-up\n"), std::string::npos)
        << "the book is kept as it is";
}

// `search` prints what `list` prints of the appointments that hold the text, in its order and
// with the same dates; nothing found is a line of its own and no failure.
TEST(BookCommands, SearchPrintsTheAppointmentsThatHoldTheTextAsListDoes) {
    const fs::path book = fresh_book("search");
    const std::string contents =
        "# tsrdesk appointments 1\n"
        "1990-01-01 08:00 once Gone with the team\n"
        "2020-01-06 09:00 weekly Team stand-up\n"
        "2090-12-24 14:00 once Dentist\n"
        "2090-12-25 10:00 once TEAM dinner at Café Zoë\n";
    std::ofstream(book) << contents;
    const std::string b = book.string();
    const CliRun listed = run({"list", "--book", b});
    std::istringstream lines(listed.out);
    std::vector<std::string> line(4);
    for (auto& l : line)
        std::getline(lines, l);
    ASSERT_EQ(line[1].substr(10), " 09:00 weekly Team stand-up") << listed.out;

    const CliRun team = run({"search", "--book", b, "team"});
    EXPECT_EQ(team.status, 0) << team.err;
    EXPECT_EQ(team.out, line[0] + "\n" + line[1] + "\n" + line[3] + "\n")
        << "the weekly one at its next date, as list has it";
    EXPECT_EQ(run({"search", "--book=" + b, "TEAM", "dinner", "at", "cafe"}).out,
              "2090-12-25 10:00 once TEAM dinner at Café Zoë\n")
        << "words joined by a blank; capitals and accents alike";
    const CliRun none = run({"search", "--book", b, "Dentist tomorrow"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "no appointment holds \"Dentist tomorrow\"\n");
    EXPECT_EQ(run({"search", "--book", b, "\x1b[2J"}).out, "no appointment holds \"\\x1B[2J\"\n")
        << "nothing typed reaches the terminal as a sequence";

    struct Refused {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    for (const Refused& r : {
             Refused{{"search", "--book", b},
                     2,
                     "tsrdesk: search: search needs the text to look for\n"},
             {{"search", "--book", b, " ", " "},
              2,
              "tsrdesk: search: search needs a text that is more than blanks\n"},
             {{"search", "--book", b, "--all", "team"}, 2, "unknown option --all"},
             {{"search", "--book", b + ".typo", "team"}, 1, "there is no book at"},
         }) {
        const CliRun got = run(r.args);
        EXPECT_EQ(got.status, r.status) << r.args.back();
        EXPECT_NE(got.err.find(r.err), std::string::npos) << got.err;
        EXPECT_EQ(got.out, "");
    }
    EXPECT_EQ(file_text(book), contents);
}

// A FIFO given where a file is read (the book, a calendar, a font) is refused or read at once:
// opened the ordinary way it would wait for a writer for ever. (An export into a FIFO waits for
// its reader, as any writer into a pipe does: CalendarCommands.ExportToStandardOutput...)
TEST(BookCommands, AFifoIsRefusedWithoutWaitingWhereverAFileIsNamed) {
    const fs::path dir = fresh_book("fifo").parent_path();
    const std::string book = (dir / "appointments").string();
    std::ofstream(book) << "# tsrdesk appointments 1\n2090-12-24 14:00 once Dentist\n";
    const std::string ics = (dir / "one.ics").string();
    std::ofstream(ics) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:y\r\nDTSTART:20901225T100000\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const support::FifoGuard fifo(dir / "fifo");
    const std::string f = fifo.path().string();
    const std::string no_book = "cannot read the book " + f +
                                ": it is a FIFO (named pipe), not a "
                                "regular file";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // found in what it prints
    };
    const Case cases[] = {
        {{"list", "--book", f}, 1, "tsrdesk: " + no_book},
        {{"next", "--book", f}, 1, "tsrdesk: " + no_book},
        {{"add", "--book", f, "--date=2090-12-25", "--time=10:00", "x"}, 1, "tsrdesk: " + no_book},
        {{"import", ics, "--book", f}, 1, "tsrdesk: import: " + no_book},
        {{"export", "--book", f}, 1, "tsrdesk: export: " + no_book},
        // A FIFO that no program writes reads as an empty file, which is no calendar.
        {{"import", f, "--book", book}, 1, "nothing was imported"},
        {{"shot", "--font", f, (dir / "shot.png").string()},
         1,
         "tsrdesk: cannot read font " + f + ": it is a FIFO (named pipe), not a regular file"},
        // The headless desk shows the book's refusal on its screen.
        {{"--book", f, "--date=2090-12-24"}, 0, "FIFO"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << r.err << r.out;
    }
    EXPECT_TRUE(fs::is_fifo(f));
    EXPECT_EQ(file_text(book), "# tsrdesk appointments 1\n2090-12-24 14:00 once Dentist\n");
    EXPECT_FALSE(fifo.rescued()) << "a command waited on the FIFO";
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
    EXPECT_EQ(file_text(book), text);
}

TEST(BookCommands, AReadOnlyBookIsNeitherAddedToNorImportedInto) {
    const fs::path book = fresh_book("read_only");
    ASSERT_EQ(run({"add", "--book", book.string(), "--date", "2090-12-24", "--time", "14:00", "x"})
                  .status,
              0);
    fs::permissions(book, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = file_text(book);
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
    EXPECT_EQ(file_text(book), before);
    EXPECT_EQ(fs::status(book).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST(BookCommands, NextGivesTheComingAppointmentAndTheTimeLeft) {
    const fs::path book = fresh_book("next");
    run({"add", "--book", book.string(), "--date", "1990-01-01", "--time", "08:00", "Gone"});
    EXPECT_EQ(run({"next", "--book", book.string()}).out, "no appointment to come\n");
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
    // Before the first add, the default book is empty, not missing: it is tsrdesk's own to
    // make, folders and all.
    const CliRun none_yet = run({"list"});
    const CliRun r = run({"add", "--date", "2090-12-24", "--time", "14:00", "Dentist"});
    const CliRun listed = run({"list"});
    if (saved)
        ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(none_yet.status, 0) << none_yet.err;
    EXPECT_EQ(none_yet.out + none_yet.err, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tsrdesk: note: there was no book at " +
                         (data / "tsrdesk" / "appointments").string() +
                         ", so a new one was started there\n");
    EXPECT_EQ(listed.out, "2090-12-24 14:00 once Dentist\n");
    EXPECT_TRUE(fs::exists(data / "tsrdesk" / "appointments"));
}

TEST(BookCommands, HelpNamesTheBookCommands) {
    const std::string help = run({"--help"}).out;
    for (const char* word :
         {"tsrdesk add --date YYYY-MM-DD (--time HH:MM | --all-day) [--repeat RULE]",
          "[--remind LENGTH]", "tsrdesk list [--book FILE]", "tsrdesk next [--book FILE]",
          "tsrdesk keep-past [DAYS | forever] [--book FILE]", "except-fri-sat", "XDG_DATA_HOME"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace tsrdesk::app
