// Files written whole or not at all: two writers at once never mix their contents, the
// permissions of a new and of a replaced file, and what is not a plain file is never replaced.
#include "files/atomic_file.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tsrdesk::files {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / "atomic_file_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

using support::file_text;

// Two desks may keep one note, which no lock guards: writers that share a fixed temporary name
// would write into one file and rename a mixture into place.
TEST(AtomicFile, TwoWritersAtOnceLeaveOneWholeContent) {
    const fs::path path = scratch("two") / "note";
    const std::string a(200'000, 'a'), b(200'000, 'b');
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        if (children[i] == 0) {
            for (int round = 0; round < 40; ++round)
                write_file_atomically(path, i == 0 ? a : b);
            ::_exit(0);
        }
    }
    for (int round = 0; round < 200; ++round) {
        const std::string now = file_text(path);
        if (!now.empty()) {
            ASSERT_TRUE(now == a || now == b) << "a mixture of both writers";
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string last = file_text(path);
    EXPECT_TRUE(last == a || last == b);
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename(), "note") << "a temporary file was left behind";
}

TEST(AtomicFile, ANewFileTakesTheModeAskedAndAReplacedOneKeepsItsOwn) {
    const fs::path dir = scratch("modes");
    const auto mode = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    write_file_atomically(dir / "private", "x", {{}, 0600, {}});
    EXPECT_EQ(mode(dir / "private"), 0600u);
    ::chmod((dir / "private").c_str(), 0640);
    write_file_atomically(dir / "private", "y", {{}, 0600, {}});
    EXPECT_EQ(mode(dir / "private"), 0640u);
    EXPECT_EQ(file_text(dir / "private"), "y");
    try {
        write_file_atomically(dir / "no-such-dir" / "f", "z");
        FAIL() << "a missing directory must be an error";
    } catch (const AtomicWriteError& e) {
        EXPECT_FALSE(e.replaced());
        EXPECT_NE(std::string(e.what()).find("cannot create"), std::string::npos) << e.what();
    }
}

// A link is kept and its file takes the content, also one that does not exist yet; a pipe is
// written into, never replaced by a file; a directory is refused and left as it is.
TEST(AtomicFile, WhatIsNotAPlainFileIsNeverReplacedByOne) {
    const fs::path dir = scratch("kinds");
    std::ofstream(dir / "target") << "old";
    fs::create_symlink("target", dir / "link");
    write_file_atomically(dir / "link", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(file_text(dir / "target"), "new");

    fs::create_symlink("later", dir / "dangling");
    write_file_atomically(dir / "dangling", "made");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(file_text(dir / "later"), "made");

    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string heard;
    std::thread reader([&] { heard = file_text(dir / "pipe"); });
    write_file_atomically(dir / "pipe", "streamed");
    reader.join();
    EXPECT_EQ(heard, "streamed");
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);

    // A FIFO in the place of the fixed temporary file is refused at once, not waited on.
    ASSERT_EQ(::mkfifo((dir / ".book.new").c_str(), 0600), 0);
    EXPECT_THROW(write_file_atomically(dir / "book", "x", {dir / ".book.new", 0600, {}}),
                 AtomicWriteError);
    EXPECT_FALSE(fs::exists(dir / "book"));

    fs::create_directory(dir / "folder");
    try {
        write_file_atomically(dir / "folder", "x");
        FAIL() << "a directory must be refused";
    } catch (const AtomicWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("is a directory"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "a temporary file was left behind";
}

}  // namespace
}  // namespace tsrdesk::files
