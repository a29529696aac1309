// A watch on one file of a folder: news of that file and no other, a file saved whole by
// renaming another over it, and a folder that comes only later.
#include "files/file_watch.h"

#include <gtest/gtest.h>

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

TEST(FileWatch, AFolderThatIsNotThereIsLookedAtNoMoreThanOnceAMinute) {
    const fs::path dir = scratch("later") / "data";
    FileWatch watch(dir / "appointments");
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed()) << "a minute has not passed";
}

}  // namespace
}  // namespace tsrdesk::files
