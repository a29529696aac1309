// A watch on one file of a folder: news of that file and no other, a file saved whole by
// renaming another over it, a file beside it rewritten in place, and a folder that comes only
// later.
#include "files/file_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tsrdesk::files {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / "file_watch_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(FileWatch, TellsOfTheFileAndOfNoOther) {
    const fs::path dir = scratch("one_file");
    const fs::path book = dir / "appointments";
    std::ofstream(book) << "before\n";
    FileWatch watch(book);
    ASSERT_GE(watch.fd(), 0) << "no inotify here";
    EXPECT_TRUE(watch.changed()) << "nothing is known of before the watch";
    EXPECT_FALSE(watch.changed());
    const struct {
        const char* what;
        bool news;
        std::function<void()> act;
    } cases[] = {
        {"another file written", false, [&] { std::ofstream(dir / "note") << "x"; }},
        {"written in place", true, [&] { std::ofstream(book) << "in place\n"; }},
        {"saved whole", true,
         [&] {
             std::ofstream(dir / "appointments.new") << "whole\n";
             fs::rename(dir / "appointments.new", book);
         }},
        {"removed", true, [&] { fs::remove(book); }},
        {"made again", true, [&] { std::ofstream(book) << "again\n"; }},
    };
    for (const auto& c : cases) {
        c.act();
        watch.take_news();  // as the poll loop does when the descriptor is readable
        EXPECT_EQ(watch.changed(), c.news) << c.what;
        EXPECT_FALSE(watch.changed()) << c.what << ": told once";
    }
}

// A file held open beside the watched one and rewritten in place (a book's bell, each minute)
// must not even make the descriptor readable: the poll loop would wake at every write.
TEST(FileWatch, AFileRewrittenInPlaceBesideItWakesNobody) {
    const fs::path dir = scratch("beside");
    const fs::path book = dir / "appointments";
    std::ofstream(book) << "book\n";
    std::fstream bell(dir / ".appointments.bell", std::ios::out);
    FileWatch watch(book);
    ASSERT_GE(watch.fd(), 0) << "no inotify here";
    for (int minute = 0; minute < 3; ++minute) {
        bell.seekp(0);
        bell << "owed-from 1991-06-03 09:0" << minute << '\n' << std::flush;
    }
    pollfd ready{watch.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 0), 0);
}

TEST(FileWatch, AFolderThatIsNotThereIsLookedAtNoMoreThanOnceAMinute) {
    const fs::path dir = scratch("later") / "data";
    FileWatch watch(dir / "appointments");
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed()) << "a minute has not passed";
}

}  // namespace
}  // namespace tsrdesk::files
