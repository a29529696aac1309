// Writing pictures to disk: whole files or none, the pictures folder of the XDG user
// directories, and the desk's named picture with its text copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "picture/atomic_file.h"
#include "picture/picture_error.h"
#include "picture/pictures_directory.h"
#include "picture/saved_picture.h"
#include "platform/machine.h"
#include "png_decode.h"

namespace tsrdesk::picture {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A fresh, empty directory for one test.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("picture-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string contents(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Environment table(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

const std::uint8_t kBytes[] = {'n', 'e', 'w'};

TEST(AtomicFile, ReplacesTheFileWhole) {
    const fs::path dir = scratch("replace");
    std::ofstream(dir / "a.png") << "old contents";
    write_file_atomically(dir / "a.png", kBytes, "PNG file");
    EXPECT_EQ(contents(dir / "a.png"), "new");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"a.png"});
}

TEST(AtomicFile, AnUnwritablePathIsAnErrorAndLeavesNothing) {
    const fs::path dir = scratch("unwritable");
    std::ofstream(dir / "plain") << "x";
    fs::create_directories(dir / "folder");
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir / "missing" / "a.png", "No such file or directory"},
        {dir / "plain" / "a.png", "Not a directory"},
        {dir / "folder", "it is a directory"},
        {dir / "folder" / "", "names a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        try {
            write_file_atomically(c.path, kBytes, "PNG file");
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("cannot write PNG file " + c.path.string()), std::string::npos)
                << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(PicturesDirectory, ComesFromTheUserDirsFileElseTheCurrentDirectory) {
    const fs::path config = scratch("xdg");
    const auto with_file = [&](const std::string& text) {
        std::ofstream(config / "user-dirs.dirs") << text;
        return table({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", config.string()}});
    };
    struct Case {
        const char* file;
        fs::path expected;  // empty: the current directory
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
        {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_PICTURES_DIR=\"/srv/shots\"\n",
         "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/ann/My \"Pics\""},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},  // neither $HOME/ nor absolute
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
        {"#XDG_PICTURES_DIR=\"/srv/shots\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path expected = c.expected.empty() ? fs::current_path() : c.expected;
        EXPECT_EQ(pictures_directory(with_file(c.file)), expected);
    }
    // Without XDG_CONFIG_HOME (or with a relative one) the file is under $HOME/.config.
    const fs::path home = scratch("home");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(pictures_directory(table({{"HOME", home.string()}})), home / "Bilder");
    EXPECT_EQ(pictures_directory(table({{"HOME", home.string()}, {"XDG_CONFIG_HOME", "rel"}})),
              home / "Bilder");
    EXPECT_EQ(pictures_directory(table({})), fs::current_path());
    // The variable set in the environment wins over the file; a relative one is no folder.
    EXPECT_EQ(pictures_directory(table({{"HOME", home.string()}, {"XDG_PICTURES_DIR", "/srv/x/"}})),
              "/srv/x/");
    EXPECT_EQ(pictures_directory(table({{"HOME", home.string()}, {"XDG_PICTURES_DIR", "pics"}})),
              home / "Bilder");
}

class SavedPictures : public WithPcFont {};

TEST_F(SavedPictures, NamedAfterTheTimeInThePicturesFolderNeverReplacingOne) {
    const fs::path home = scratch("saved");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    const Environment env = table({{"HOME", home.string()}});
    platform::Machine m;
    platform::Registers r = m.caller_registers();
    r.ax = 0x0E41;  // 'A' by teletype
    m.interrupt(0x10, r);
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 24;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    const SavedPicture first = save_screen_picture(m.screen(), when, {}, env);
    EXPECT_EQ(first.png, home / "Shots" / "tsrdesk-20261224-090507.png");
    EXPECT_EQ(first.text, home / "Shots" / "tsrdesk-20261224-090507.txt");
    EXPECT_EQ(contents(first.text), m.screen().text());
    const DecodedPng png = decode_png(first.png);
    EXPECT_EQ(png.error, "");
    EXPECT_EQ(png.width, 720);
    const SavedPicture second = save_screen_picture(m.screen(), when, {}, env);
    EXPECT_EQ(second.png, home / "Shots" / "tsrdesk-20261224-090507-2.png");
    EXPECT_EQ(second.text, home / "Shots" / "tsrdesk-20261224-090507-2.txt");
    EXPECT_EQ(names_in(home / "Shots").size(), 4u);
}

TEST_F(SavedPictures, AFolderThatCannotBeMadeIsAnErrorAndLeavesNothing) {
    const fs::path home = scratch("blocked");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/file/sub\"\n";
    std::ofstream(home / "file") << "in the way";
    const platform::Machine m;
    try {
        save_screen_picture(m.screen(), std::tm{}, {}, table({{"HOME", home.string()}}));
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find((home / "file" / "sub").string()), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(names_in(home), (std::vector<std::string>{".config", "file"}));
}

}  // namespace
}  // namespace tsrdesk::picture
