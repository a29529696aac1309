// The book's file: the round trip, each malformed file refused by file and line and left as
// it was, transactions of two programs on one book, the lock, and where the book lives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desk/book/book_error.h"
#include "desk/book/book_file.h"
#include "desk/book/book_format.h"
#include "desk/book/book_path.h"
#include "desk/book/fields.h"
#include "desk/book/file_lock.h"
#include "desk/book/history.h"
#include "desk_machine.h"
#include "support/fifo_guard.h"
#include "support/file_bytes.h"

namespace tsrdesk::book {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A fresh directory per test.
struct Scratch {
    Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / "book_file_test" /
              (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    [[nodiscard]] fs::path file(const std::string& name) const { return dir / name; }
    fs::path dir;
};

using support::file_text;

using support::write_file;

std::string refusal(BookFile& file) {
    try {
        file.load();
    } catch (const BookError& e) {
        return e.what();
    }
    return "(no refusal)";
}

TEST(BookFile, RoundTripKeepsEveryAppointmentAsItIs) {
    Scratch s;
    Book book;
    book.add(appointment(2026, 12, 24, 14, 0, Repeat::Once, "Dentist"));
    book.add(appointment(2026, 12, 24, 9, 30, Repeat::Weekly, "Team meeting"));
    book.add(appointment(1980, 1, 1, 0, 0, Repeat::Daily, " Café ½ ░▒▓ "));
    book.add(appointment(2099, 12, 31, 23, 59, Repeat::Yearly, "last"));
    book.add(appointment(2028, 2, 29, 8, 0, Repeat::Monthly, "Rent"));
    book.add(appointment(2026, 12, 24, 14, 0, Repeat::ExceptFriSat, "Dentist"));
    book.add(appointment(2026, 12, 24, 14, 0, Repeat::Once, "Dentist"));
    EXPECT_EQ(format_book(book),
              "# tsrdesk appointments 1\n"
              "1980-01-01 00:00 daily  Café ½ ░▒▓ \n"
              "2026-12-24 09:30 weekly Team meeting\n"
              "2026-12-24 14:00 once Dentist\n"
              "2026-12-24 14:00 except-fri-sat Dentist\n"
              "2026-12-24 14:00 once Dentist\n"
              "2028-02-29 08:00 monthly Rent\n"
              "2099-12-31 23:59 yearly last\n");
    BookFile file(s.file("appointments"));
    EXPECT_TRUE(file.load().empty()) << "a missing file is an empty book";
    file.update([&](Book& b) { b = book; });
    EXPECT_EQ(BookFile(s.file("appointments")).load(), book);
    EXPECT_EQ(file_text(s.file("appointments")), format_book(book));
    EXPECT_EQ(parse_book("# tsrdesk appointments 1\r\n\r\n2026-12-24 09:30 once x\r\n", "f"), [] {
        Book b;
        b.add(appointment(2026, 12, 24, 9, 30, Repeat::Once, "x"));
        return b;
    }()) << "CRLF lines and empty lines are read";
    // A byte-order mark that an editor put in front is passed over, and not written back.
    write_file(s.file("marked"),
               "\xEF\xBB\xBF# tsrdesk appointments 1\r\n2026-12-24 09:30 once x\r\n");
    BookFile marked(s.file("marked"));
    EXPECT_EQ(marked.load().size(), 1u);
    marked.add(appointment(2026, 12, 25, 9, 30, Repeat::Once, "y"));
    EXPECT_EQ(file_text(s.file("marked")),
              "# tsrdesk appointments 1\n2026-12-24 09:30 once x\n2026-12-25 09:30 once y\n");
    // A file edited by hand may be in any order: it loads as the same adds in its order would.
    Book added;
    added.add(appointment(2027, 1, 2, 8, 0, Repeat::Once, "b"));
    added.add(appointment(2027, 1, 1, 8, 0, Repeat::Daily, "a"));
    added.add(appointment(2027, 1, 2, 8, 0, Repeat::Once, "c"));
    added.add(appointment(2026, 1, 1, 8, 0, Repeat::Once, "d"));
    EXPECT_EQ(parse_book("# tsrdesk appointments 1\n2027-01-02 08:00 once b\n"
                         "2027-01-01 08:00 daily a\n2027-01-02 08:00 once c\n"
                         "2026-01-01 08:00 once d\n",
                         "f"),
              added);
}

// A book of the first form stays in it while it holds nothing more, so that an older tsrdesk
// still reads it; the first detail, long text or keep-past setting brings the second.
TEST(BookFile, TheSecondFormComesWithTheFirstDetail) {
    Scratch s;
    const fs::path path = s.file("appointments");
    const std::string old_book = "# tsrdesk appointments 1\n2026-12-24 09:30 weekly Team\n";
    write_file(path, old_book);
    BookFile file(path);
    ASSERT_EQ(file.load().size(), 1u);
    file.add(appointment(2026, 12, 25, 9, 0, Repeat::Once, std::string(36, 'x')));
    EXPECT_EQ(file_text(path), old_book + "2026-12-25 09:00 once " + std::string(36, 'x') + "\n");
    const std::string long_text(37, 'y');
    file.add(appointment(2026, 12, 26, 9, 0, Repeat::Once, long_text));
    EXPECT_TRUE(file_text(path).starts_with("# tsrdesk appointments 2\n")) << file_text(path);
    file.remove(appointment(2026, 12, 26, 9, 0, Repeat::Once, long_text));
    EXPECT_TRUE(file_text(path).starts_with("# tsrdesk appointments 1\n"));
    file.update([](Book& b) { b.set_keep_past(std::nullopt); });
    EXPECT_TRUE(file_text(path).starts_with("# tsrdesk appointments 2\nkeep-past forever\n"))
        << file_text(path);
    EXPECT_EQ(BookFile(path).load().keep_past(), std::nullopt);
    file.update([](Book& b) { b.set_keep_past(7); });
    EXPECT_EQ(BookFile(path).load().keep_past(), 7);
    EXPECT_EQ(parse_book("# tsrdesk appointments 1\n", "f").keep_past(), Book::kKeepPastDays);

    for (const auto& [text, why] :
         {std::pair{"# tsrdesk appointments 2\nkeep-past soon\n",
                    ":2: bad keep-past \"soon\": give a number of days, 0 to 36525, or forever"},
          std::pair{"# tsrdesk appointments 2\nkeep-past 99999999999\n",
                    ":2: bad keep-past \"99999999999\": give a number of days, 0 to 36525, or "
                    "forever"},
          std::pair{"# tsrdesk appointments 2\nkeep-past 3\nkeep-past 4\n",
                    ":3: the book says keep-past twice"}}) {
        try {
            parse_book(text, "f");
            ADD_FAILURE() << text;
        } catch (const BookError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("f") + why), std::string::npos)
                << e.what();
        }
    }
}

// What has rung its last stays as past for the days the book keeps it, then goes; what never
// rang (an appointment entered for a day gone by) and what still rings stay.
TEST(BookFile, ThePastIsPurgedAfterTheDaysTheBookKeepsIt) {
    const auto line = [](const char* text) { return *parse_appointment(text); };
    Book book;
    const Appointment rang = line("2026-12-01 09:00 once;for=1h;rang=2026-12-01 Dentist");
    const Appointment counted = line("2026-11-01 09:00 weekly;count=2;rang=2026-11-08 Course");
    const Appointment never = line("2026-11-01 09:00 once Entered afterwards");
    const Appointment ringing = line("2026-11-01 09:00 daily;rang=2026-12-20 Tea");
    for (const Appointment& a : {rang, counted, never, ringing})
        book.add(a);
    EXPECT_FALSE(has_purgeable(book, moment(2026, 12, 8, 8, 59)));
    EXPECT_TRUE(has_purgeable(book, moment(2026, 12, 8, 9, 0)))
        << "the course ended 30 days before";
    Book purged = book;
    EXPECT_EQ(purge_past(purged, moment(2026, 12, 31, 10, 1)), 2u);
    EXPECT_EQ(purged.appointments(), (std::vector<Appointment>{never, ringing}));
    book.set_keep_past(std::nullopt);
    EXPECT_FALSE(has_purgeable(book, moment(2099, 1, 1, 0, 0))) << "kept for ever";
    book.set_keep_past(0);
    EXPECT_FALSE(has_purgeable(book, moment(2026, 11, 8, 8, 59)));
    purged = book;
    EXPECT_EQ(purge_past(purged, moment(2026, 12, 1, 10, 0)), 2u) << "each once it has ended";
}

TEST(BookFile, AMalformedFileIsRefusedByFileAndLineAndLeftAsItWas) {
    Scratch s;
    const std::string head = "# tsrdesk appointments 1\n2026-12-24 09:30 once fine\n";
    struct Case {
        std::string text;
        std::string refusal;
    };
    const Case cases[] = {
        {"2026-12-24 09:30 once x\n",
         ":1: not a tsrdesk appointment book: its first line must be \"# tsrdesk appointments "
         "1\""},
        {"# tsrdesk appointments 3\n",
         ":1: the book is written in format \"3\", which this tsrdesk does not know"},
        {"\n" + head, ":1: not a tsrdesk appointment book"},
        {head + "2026-13-24 09:30 once x\n", ":3: bad date \"2026-13-24\": there is no month 13"},
        {head + "\n2026-12-24 9h30 once x\n", ":4: bad time \"9h30\": give it as HH:MM"},
        {head + "2026-12-24 09:30 biweekly x\n", ":3: unknown repeat rule \"biweekly\""},
        {head + "2026-12-24 09:30 once\n", ":3: the text is empty"},
        {head + "2026-12-24 09:30\n", ":3: the repeat rule and the text are missing"},
        {head + "2026-12-24 09:30 once " + std::string(201, 'x') + "\n",
         ":3: the text has 201 characters; the book holds 200 at most"},
        {head + "2026-12-24 09:30 once caf\xE9\n", ":3: the text is not valid UTF-8"},
        {head + "2026-12-24 09:30 once a\tb\n", ":3: the text holds the control character U+0009"},
        {head + "# a comment\n", ":3: bad date \"#\""},
        // The file's bytes are escaped, so that a message cannot retitle or clear the
        // terminal, and a NUL cuts nothing.
        {head + "2026-12-24 09:30 \x1B]0;owned\x07 x\n", ":3: unknown repeat rule \"\\x1B]0\""},
        {head + "2026-12-" + std::string(1, '\0') + "24 09:30 once x\n",
         ":3: bad date \"2026-12-\\x0024\": give it as YYYY-MM-DD"},
        {"# tsrdesk appointments \x1B[2J\n", ":1: the book is written in format \"\\x1B[2J\""},
    };
    for (const Case& c : cases) {
        const fs::path path = s.file("appointments");
        write_file(path, c.text);
        BookFile file(path);
        const std::string why = refusal(file);
        EXPECT_NE(why.find(path.string() + c.refusal), std::string::npos) << why;
        EXPECT_EQ(std::count_if(why.begin(), why.end(), [](char b) { return b >= 0 && b < ' '; }),
                  0)
            << why;
        EXPECT_NE(why.find("the file was left as it is"), std::string::npos) << why;
        EXPECT_THROW(file.add(appointment(2026, 12, 25, 9, 0, Repeat::Once)), BookError);
        EXPECT_EQ(file_text(path), c.text) << "a refused file is never rewritten";
    }
}

TEST(BookFile, WhatIsNoBookAtAllIsRefused) {
    Scratch s;
    fs::create_directories(s.file("a directory"));
    BookFile dir(s.file("a directory"));
    EXPECT_NE(refusal(dir).find("a directory: it is a directory, not a regular file"),
              std::string::npos)
        << refusal(dir);
    write_file(s.file("huge"), std::string((16 << 20) + 1, '\n'));
    BookFile huge(s.file("huge"));
    EXPECT_NE(refusal(huge).find("larger than 16 MiB"), std::string::npos);
    if (::geteuid() != 0) {  // root reads every file
        write_file(s.file("secret"), std::string(kBookHeader) + "\n");
        fs::permissions(s.file("secret"), fs::perms::none);
        BookFile secret(s.file("secret"));
        EXPECT_NE(refusal(secret).find("secret: Permission denied"), std::string::npos);
    }
}

// A FIFO at the book's name, from the start or put in place of the book while a desk follows
// it, is refused at once: open(2) would wait for a writer for ever.
TEST(BookFile, AFifoInTheBooksPlaceIsRefusedWithoutWaiting) {
    Scratch s;
    const fs::path path = s.file("appointments");
    BookFile desk(path);
    desk.add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
    fs::remove(path);
    const support::FifoGuard fifo(path);
    EXPECT_TRUE(desk.changed_on_disk());
    const std::string why = refusal(desk);
    EXPECT_NE(why.find("appointments: it is a FIFO (named pipe), not a regular file"),
              std::string::npos)
        << why;
    EXPECT_THROW(desk.add(appointment(2026, 12, 25, 9, 0, Repeat::Once)), BookError);
    BookFile fresh(path);
    EXPECT_THROW(fresh.load(), BookError);
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(fifo.rescued()) << "the book's file was opened in a way that waits on a FIFO";
}

TEST(BookFile, TwoProgramsOnOneBookNeverOverwriteEachOther) {
    Scratch s;
    const fs::path path = s.file("appointments");
    BookFile desk(path), other(path);
    const Appointment mine = appointment(2026, 12, 24, 9, 0, Repeat::Once, "mine");
    const Appointment theirs = appointment(2026, 12, 24, 10, 0, Repeat::Once, "theirs");
    Book seen = desk.add(mine);
    EXPECT_FALSE(desk.changed_on_disk());
    other.load();
    other.add(theirs);  // `tsrdesk add` while the desk is open
    EXPECT_TRUE(desk.changed_on_disk());
    const Appointment moved = appointment(2026, 12, 24, 11, 0, Repeat::Once, "mine");
    seen = desk.replace(mine, moved);
    EXPECT_EQ(seen.appointments(), (std::vector<Appointment>{theirs, moved}));
    EXPECT_FALSE(desk.changed_on_disk());

    // The other program deletes what the desk still shows: the desk's change is refused.
    other.remove(moved);
    const std::string before = file_text(path);
    EXPECT_THROW(desk.replace(moved, mine), BookConflict);
    EXPECT_THROW(desk.remove(moved), BookConflict);
    EXPECT_EQ(file_text(path), before);
    EXPECT_EQ(desk.load().appointments(), std::vector<Appointment>{theirs});
}

TEST(BookFile, AChangeWaitsForTheLockAndThenRefusesClearly) {
    Scratch s;
    const fs::path path = s.file("appointments");
    BookFile file(path, {std::chrono::milliseconds(50), {}});
    file.add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
    const std::string before = file_text(path);
    {
        const FileLock held(path, std::chrono::milliseconds(0));
        try {
            file.add(appointment(2026, 12, 25, 9, 0, Repeat::Once));
            ADD_FAILURE() << "no refusal";
        } catch (const BookError& e) {
            EXPECT_NE(std::string(e.what()).find("is being changed by another program"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(file_text(path), before);
    }
    EXPECT_EQ(file.add(appointment(2026, 12, 25, 9, 0, Repeat::Once)).size(), 2u);
}

// A folder that a person named and that is not there is most likely a mistyped name: the
// book's file is made, its folder never (the default book's folders are made, see
// BookCommands.TheDefaultBookIsInTheXdgDataDirectory).
TEST(BookFile, SavesMakeTheFileNotItsFolderAndKeepPermissions) {
    Scratch s;
    try {
        BookFile(s.file("a/b/appointments")).add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
        ADD_FAILURE() << "no refusal";
    } catch (const BookError& e) {
        EXPECT_NE(std::string(e.what()).find("appointments: there is no folder " +
                                             s.file("a/b").string() + "; nothing was written"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(s.file("a")));

    BookFile book(s.file("appointments"));
    book.add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
    EXPECT_EQ(fs::status(s.file("appointments")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(s.file("appointments"), fs::perms::owner_all | fs::perms::group_read);
    book.add(appointment(2026, 12, 25, 9, 0, Repeat::Once));
    EXPECT_EQ(fs::status(s.file("appointments")).permissions(),
              fs::perms::owner_all | fs::perms::group_read);
}

// A book reached through a symbolic link is saved at the link's target, a dangling link's
// included: the lock and the temporary file lie beside the target, so that the rename stays on
// the target's file system, and the link stays.
TEST(BookFile, ALinkIsFollowedToItsTargetEvenWhenItDangles) {
    Scratch s;
    fs::create_directories(s.file("books"));
    fs::create_symlink("books/appointments", s.file("link"));  // relative, dangling
    BookFile linked(s.file("link"));
    EXPECT_TRUE(linked.load().empty());
    linked.add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
    linked.add(appointment(2026, 12, 25, 9, 0, Repeat::Once));
    EXPECT_TRUE(fs::is_symlink(s.file("link")));
    EXPECT_EQ(BookFile(s.file("books/appointments")).load().size(), 2u);
    EXPECT_TRUE(fs::exists(s.file("books/.appointments.lock")));
    EXPECT_FALSE(fs::exists(s.file(".link.lock")));
    EXPECT_FALSE(fs::exists(s.file(".link.new")));

    fs::create_symlink(s.file("nowhere/appointments"), s.file("lost"));
    try {
        BookFile(s.file("lost")).add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
        ADD_FAILURE() << "no refusal";
    } catch (const BookError& e) {
        EXPECT_NE(std::string(e.what()).find("lost (a symbolic link to " +
                                             s.file("nowhere/appointments").string() +
                                             "): there is no folder"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(s.file("nowhere")));
}

// The same across file systems, where a rename from beside the link would fail (EXDEV).
TEST(BookFile, ADanglingLinkToAnotherFileSystemIsSavedThere) {
    Scratch s;
    struct stat here {
    }, shm{};
    if (::stat(s.dir.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs a writable /dev/shm on another file system than " << s.dir;
    char pattern[] = "/dev/shm/book_file_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path there = pattern;
    fs::create_symlink(there / "appointments", s.file("link"));
    BookFile linked(s.file("link"));
    std::string failure;
    try {
        linked.add(appointment(2026, 12, 24, 9, 0, Repeat::Once));
    } catch (const BookError& e) {
        failure = e.what();
    }
    const bool saved = fs::exists(there / "appointments");
    fs::remove_all(there);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(saved);
}

TEST(BookFile, TheBookLivesInTheXdgDataDirectory) {
    const auto env = [](std::map<std::string, std::string> vars) {
        return [vars](const char* name) -> const char* {
            const auto found = vars.find(name);
            return found == vars.end() ? nullptr : found->second.c_str();
        };
    };
    EXPECT_EQ(default_book_path(env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/p"}})),
              fs::path("/x/data/tsrdesk/appointments"));
    EXPECT_EQ(default_book_path(env({{"HOME", "/home/p"}})),
              fs::path("/home/p/.local/share/tsrdesk/appointments"));
    EXPECT_EQ(default_book_path(env({{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/p"}})),
              fs::path("/home/p/.local/share/tsrdesk/appointments"));
    EXPECT_EQ(default_book_path(env({{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}})),
              fs::path("/home/p/.local/share/tsrdesk/appointments"));
    EXPECT_THROW(default_book_path(env({})), BookError);
}

}  // namespace
}  // namespace tsrdesk::book
