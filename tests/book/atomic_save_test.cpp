// A save killed at any point leaves the old book or the new one, never a broken one; a save
// that fails leaves the old one and says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "desk/book/atomic_save.h"
#include "desk/book/book_error.h"
#include "desk/book/book_file.h"
#include "desk/book/book_format.h"
#include "desk_machine.h"
#include "support/file_bytes.h"

namespace tsrdesk::book {
namespace {

using namespace testing;
namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / "atomic_save_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

using support::file_text;

Book numbered(int count, const std::string& word) {
    Book book;
    for (int i = 0; i < count; ++i)
        book.add({ymd(2026, 12, 24),
                  {i / 60 % 24, i % 60},
                  Repeat::Weekly,
                  word + " " + std::to_string(i)});
    return book;
}

constexpr SaveStep kSteps[] = {SaveStep::TempOpened, SaveStep::HalfWritten,
                               SaveStep::Written,    SaveStep::Synced,
                               SaveStep::Renamed,    SaveStep::DirectorySynced};

// Runs `body` in a child process and returns how it ended.
template <typename Body>
int in_child(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(AtomicSave, AProcessKilledAtEachStepLeavesTheOldOrTheNewBook) {
    const fs::path dir = scratch("each_step");
    const fs::path path = dir / "appointments";
    const Book old_book = numbered(300, "old"), new_book = numbered(400, "new");
    for (const SaveStep kill_at : kSteps) {
        save_atomically(path, format_book(old_book));
        const int status = in_child([&] {
            BookFile file(path, {std::chrono::milliseconds(1000), [&](SaveStep s) {
                                     if (s == kill_at) ::raise(SIGKILL);
                                 }});
            file.update([&](Book& b) { b = new_book; });
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << int(kill_at);
        const bool replaced = kill_at == SaveStep::Renamed || kill_at == SaveStep::DirectorySynced;
        EXPECT_EQ(file_text(path), format_book(replaced ? new_book : old_book)) << int(kill_at);
        // The lock died with the child, and a left-over temporary file is simply overwritten.
        BookFile after(path, {std::chrono::milliseconds(100), {}});
        EXPECT_EQ(after.update([](Book& b) { b.add(appointment(2027, 1, 1, 9, 0, Repeat::Once)); })
                      .size(),
                  (replaced ? new_book : old_book).size() + 1);
        EXPECT_FALSE(fs::exists(temporary_path(path)));
    }
}

TEST(AtomicSave, AProcessKilledAtRandomMomentsLeavesAWholeBook) {
    const fs::path dir = scratch("random");
    const fs::path path = dir / "appointments";
    const std::string a = format_book(numbered(1500, "first")),
                      b = format_book(numbered(1400, "second"));
    save_atomically(path, a);
    std::mt19937 random(11);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0;; ++i)
                save_atomically(path, i % 2 ? a : b);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution(0, 20000)(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = file_text(path);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}

TEST(AtomicSave, AFailedStepLeavesTheOldBookAndSaysSo) {
    const fs::path dir = scratch("failures");
    const fs::path path = dir / "appointments";
    const std::string old_text = format_book(numbered(3, "old"));
    for (const SaveStep fail_at :
         {SaveStep::TempOpened, SaveStep::HalfWritten, SaveStep::Written, SaveStep::Synced}) {
        save_atomically(path, old_text);
        try {
            save_atomically(path, "new", [&](SaveStep s) {
                if (s == fail_at) throw std::runtime_error("disk full");
            });
            ADD_FAILURE() << "no failure";
        } catch (const BookError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot save " + path.string() + ": disk full; the file is unchanged");
        }
        EXPECT_EQ(file_text(path), old_text);
        EXPECT_FALSE(fs::exists(temporary_path(path)));
    }
    fs::create_directories(temporary_path(path));  // even root cannot open a directory to write
    BookFile file(path);
    try {
        file.add(appointment(2027, 1, 1, 9, 0, Repeat::Once));
        ADD_FAILURE() << "no failure";
    } catch (const BookError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create " + temporary_path(path).string() +
                                             ": Is a directory; the file is unchanged"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(file_text(path), old_text);
}

}  // namespace
}  // namespace tsrdesk::book
