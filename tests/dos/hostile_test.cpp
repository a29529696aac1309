// The DOS against callers and hosts that do what they should not: a drive folder moved,
// replaced or removed while programs run, files swapped for links out of it between a lookup
// and the open, names that never end, a handle table full, a file written up to 4 GiB, standard
// streams closed or full. Nothing outside the drive is reached, nothing is lost, every failure
// is told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "apps/dos_command.h"
#include "platform/dos.h"
#include "platform/dos_support.h"
#include "platform/machine.h"
#include "support/cli_run.h"

namespace tsrdesk::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A machine whose drive C: is the folder `drive` of a fresh folder, beside the folder
// `outside` that holds what no program may reach; calls come from outside the machine.
class HostileDrive : public ::testing::Test {
  protected:
    HostileDrive() : data_(*m_.dos().allocate(0x1000)) {
        fs::create_directory(drive());
        fs::create_directory(outside());
        base_.write("outside/SECRET.TXT", "secret");
        m_.dos().mount_drive(drive());
    }

    [[nodiscard]] fs::path drive() const { return base_.path() / "drive"; }
    [[nodiscard]] fs::path outside() const { return base_.path() / "outside"; }

    // INT 21h with AX, the name `name` at DS:0 and CX.
    Registers named(std::uint16_t ax, const std::string& name, std::uint16_t cx = 0) {
        m_.memory().write_string(FarPtr{data_, 0}, name);
        return testing::call_dos(m_, data_, ax, [&](Registers& r) {
            r.dx = 0;
            r.cx = cx;
        });
    }
    Registers handle_call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx = 0,
                          std::uint16_t dx = 0x200) {
        return testing::call_dos(m_, data_, ax, [&](Registers& r) {
            r.bx = bx;
            r.cx = cx;
            r.dx = dx;
        });
    }
    // The bytes a read of `count` from `handle` gives, or "error N".
    std::string read(std::uint16_t handle, std::uint16_t count) {
        const Registers r = handle_call(0x3F00, handle, count);
        if (r.flag(Flag::Carry)) return "error " + std::to_string(r.ax);
        const auto bytes = m_.memory().read_bytes(FarPtr{data_, 0x200}, r.ax);
        return std::string(bytes.begin(), bytes.end());
    }
    static int error_of(const Registers& r) { return r.flag(Flag::Carry) ? r.ax : 0; }
    [[nodiscard]] std::string secret() const {
        return support::file_text(outside() / "SECRET.TXT");
    }

    TempFolder base_;
    Machine m_;
    std::uint16_t data_;
};

TEST_F(HostileDrive, TheDriveStaysTheFolderItWasWhenTheHostMovesReplacesOrRemovesIt) {
    base_.write("drive/MINE.TXT", "mine");
    // On the host, meanwhile: the folder moved away, a link to the other folder in its place.
    fs::rename(drive(), base_.path() / "moved");
    fs::create_directory_symlink(outside(), drive());

    EXPECT_EQ(error_of(named(0x3D00, "SECRET.TXT")), 2) << "the other folder is not the drive";
    const Registers mine = named(0x3D00, "MINE.TXT");
    ASSERT_FALSE(mine.flag(Flag::Carry)) << "the drive is the folder mounted, where it is now";
    EXPECT_EQ(read(mine.ax, 10), "mine");
    handle_call(0x3E00, mine.ax);
    const Registers made = named(0x3C00, "NEW.TXT");
    ASSERT_FALSE(made.flag(Flag::Carry));
    handle_call(0x3E00, made.ax);
    EXPECT_TRUE(fs::exists(base_.path() / "moved" / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(outside() / "NEW.TXT"));
    EXPECT_EQ(error_of(named(0x4100, "SECRET.TXT")), 2);

    // The folder removed: every call fails as on a drive without those files; none reaches
    // the folder now at its old name.
    fs::remove_all(base_.path() / "moved");
    EXPECT_EQ(error_of(named(0x3D00, "MINE.TXT")), 2);
    EXPECT_EQ(error_of(named(0x3C00, "NEW2.TXT")), 3);
    EXPECT_EQ(error_of(named(0x3900, "SUB")), 5);
    EXPECT_EQ(error_of(named(0x4E00, "*.*", 0x10)), 0x12);
    EXPECT_EQ(fs::directory_iterator(outside())->path().filename(), "SECRET.TXT");
    EXPECT_EQ(secret(), "secret");
}

TEST_F(HostileDrive, AnEntrySwappedForALinkOutAfterItWasFoundIsNotFollowed) {
    base_.write("drive/DATA.TXT", "data");
    base_.write("drive/SUB/INNER.TXT", "inner");
    base_.write("outside/INNER.TXT", "outside");
    const HostDrive& d = m_.dos().drive();
    DirectoryEntry file, inner;
    ASSERT_EQ(d.find({"DATA.TXT"}, file), DosError::None);
    ASSERT_EQ(d.find({"SUB", "INNER.TXT"}, inner), DosError::None);
    // Between the lookup and the open, the host puts links out in their place: the file
    // itself, and a folder on the way.
    fs::remove(drive() / "DATA.TXT");
    fs::create_symlink(outside() / "SECRET.TXT", drive() / "DATA.TXT");
    fs::remove_all(drive() / "SUB");
    fs::create_directory_symlink(outside(), drive() / "SUB");

    for (const DirectoryEntry* e : {&file, &inner}) {
        errno = 0;
        EXPECT_EQ(d.open(*e, O_RDWR | O_TRUNC), -1) << e->dos_name;
        EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << e->dos_name << ": " << errno;
        EXPECT_NE(d.set_read_only(*e, true), DosError::None) << e->dos_name;
    }
    EXPECT_EQ(secret(), "secret");
    EXPECT_EQ(support::file_text(outside() / "INNER.TXT"), "outside");
    EXPECT_NE(fs::status(outside() / "SECRET.TXT").permissions() & fs::perms::owner_write,
              fs::perms::none);
}

TEST_F(HostileDrive, WithEveryHandleInUseNothingOnTheDriveIsMadeOrEmptied) {
    base_.write("drive/KEEP.TXT", "keep");
    // Handles 5-19 of the callers outside the machine, all taken.
    for (int i = 0; i < 15; ++i)
        ASSERT_FALSE(named(0x3D00, "KEEP.TXT").flag(Flag::Carry)) << i;
    EXPECT_EQ(error_of(named(0x3C00, "KEEP.TXT")), 4);
    EXPECT_EQ(support::file_text(drive() / "KEEP.TXT"), "keep") << "not emptied";
    EXPECT_EQ(error_of(named(0x3C00, "NEW.TXT")), 4);
    EXPECT_EQ(error_of(named(0x5B00, "NEW.TXT")), 4);
    EXPECT_EQ(error_of(named(0x5A00, "\\")), 4);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drive()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"KEEP.TXT"}) << "no file made";
}

TEST_F(HostileDrive, AFileEndsAt4GiBLessAByteAndItsPositionNeverWraps) {
    const Registers made = named(0x3C00, "BIG.DAT");
    ASSERT_FALSE(made.flag(Flag::Carry));
    const std::uint16_t h = made.ax;
    m_.memory().write_bytes(FarPtr{data_, 0x200}, std::vector<std::uint8_t>(32, 'x'));
    ASSERT_EQ(handle_call(0x4000, h, 4).ax, 4);
    ASSERT_FALSE(handle_call(0x4200, h, 0xFFFF, 0xFFF0).flag(Flag::Carry));
    EXPECT_EQ(handle_call(0x4000, h, 32).ax, 15) << "up to FFFFFFFFh, as much as fits";
    EXPECT_EQ(handle_call(0x4000, h, 32).ax, 0) << "then nothing, as on a full disk";
    const Registers at = handle_call(0x4201, h, 0, 0);
    EXPECT_EQ((std::uint32_t{at.dx} << 16) | at.ax, 0xFFFFFFFFu);
    EXPECT_EQ(fs::file_size(drive() / "BIG.DAT"), 0xFFFFFFFFu);
    handle_call(0x4200, h, 0, 0);
    EXPECT_EQ(read(h, 4), "xxxx") << "the start of the file is as written";
    handle_call(0x3E00, h);
}

TEST_F(HostileDrive, BytesWithoutAnEndWithinDosLengthNameNothing) {
    // 200 name characters and no NUL: not a name cut to the 8.3 it begins with.
    m_.memory().fill(FarPtr{data_, 0}, 200, 'A');
    m_.memory().fill(FarPtr{data_, 0x400}, 200, 'B');
    struct Case {
        std::uint16_t ax;
        const char* what;
    };
    const Case cases[] = {
        {0x3C00, "create"},        {0x3D00, "open"},        {0x5B00, "create new"},
        {0x4100, "delete"},        {0x3900, "make folder"}, {0x3A00, "remove folder"},
        {0x3B00, "change folder"}, {0x4300, "attributes"},  {0x4E00, "find first"},
        {0x5A00, "temporary"},     {0x4B03, "load"},        {0x5600, "rename"}};
    for (const Case& c : cases) {
        const Registers r = testing::call_dos(m_, data_, c.ax, [](Registers& rr) {
            rr.dx = 0;
            rr.di = 0x400;
            rr.bx = 0x800;
            rr.cx = 0;
        });
        EXPECT_EQ(error_of(r), 3) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(drive()));
    // The longest name DOS takes: 127 characters and the NUL.
    std::string longest = "X\\..\\";
    for (int i = 0; i < 55; ++i)
        longest += ".\\";
    longest += "AAAAAAAA.TXT";
    ASSERT_EQ(longest.size(), 127u);
    EXPECT_EQ(error_of(named(0x3C00, longest)), 0);
    EXPECT_TRUE(fs::exists(drive() / "AAAAAAAA.TXT"));
}

TEST_F(HostileDrive, ATemporaryFilesNameGivenBackNamesTheFileMade) {
    fs::create_directory(drive() / "SUB");
    m_.memory().fill(FarPtr{data_, 0}, 32, 0);
    const Registers made = named(0x5A00, "SUB");  // no backslash at its end
    ASSERT_FALSE(made.flag(Flag::Carry));
    handle_call(0x3E00, made.ax);
    const std::string given = m_.memory().read_string(FarPtr{data_, 0}, 32);
    ASSERT_EQ(given.size(), 12u) << given;
    EXPECT_EQ(given.substr(0, 4), "SUB\\");
    EXPECT_TRUE(fs::exists(drive() / "SUB" / given.substr(4)));
    EXPECT_EQ(error_of(named(0x3D00, given)), 0);
}

TEST_F(HostileDrive, AFlushOfAKeyboardBufferAProgramHasBrokenEnds) {
    // Head and tail where no step of the ring leads from one to the other.
    const SegmentView bda = m_.segment(0x40);
    bda.set(Field<std::uint16_t>{0x1A}, std::uint16_t{0x0020});
    bda.set(Field<std::uint16_t>{0x1C}, std::uint16_t{0x0025});
    const Registers r = testing::call_dos(m_, data_, 0x0C00);
    EXPECT_EQ(r.al(), 0x00);
    EXPECT_EQ(bda.get(Field<std::uint16_t>{0x1A}), bda.get(Field<std::uint16_t>{0x1C}))
        << "the buffer is empty";
}

}  // namespace
}  // namespace tsrdesk::platform

namespace tsrdesk::app {
namespace {

using platform::testing::TempFolder;

// mov ah, 40h / mov bx, 1 / mov cx, 6 / mov dx, msg / int 21h / mov ax, 4C00h / int 21h /
// msg: db "hello", 10
const std::vector<std::uint8_t> kHello = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x06, 0x00,
                                          0xBA, 0x12, 0x01, 0xCD, 0x21, 0xB8, 0x00, 0x4C,
                                          0xCD, 0x21, 'h',  'e',  'l',  'l',  'o',  0x0A};

// The process's standard output on `path` while the object lives.
class StandardOutputOn {
  public:
    explicit StandardOutputOn(const char* path) : saved_(::dup(1)) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~StandardOutputOn() {
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    StandardOutputOn(const StandardOutputOn&) = delete;
    StandardOutputOn& operator=(const StandardOutputOn&) = delete;

  private:
    int saved_;
};

TEST(HostileDosCommand, OutputTheHostCannotTakeFailsTheRun) {
    const TempFolder drive;
    drive.write("HELLO.COM", kHello);
    support::CliRun r{};
    {
        const StandardOutputOn full("/dev/full");
        r = support::run_cli({"dos", "--drive", drive.path().string(), "HELLO"});
    }
    EXPECT_EQ(r.status, 1) << "the program ended well, but its output is lost";
    EXPECT_NE(r.err.find("tsrdesk dos: cannot write to the standard output: No space left on "
                         "device; what the program wrote is incomplete"),
              std::string::npos)
        << r.err;
}

// An MZ .EXE of 2 header paragraphs whose code is mov ax, 4C2Ah / int 21h (return code 42);
// `image_end` is the size its header gives.
std::vector<std::uint8_t> exe_returning_42(std::uint32_t image_end = 32 + 5) {
    std::vector<std::uint8_t> file(32, 0);
    const std::uint32_t pages = (image_end + 511) / 512;
    const std::uint16_t words[] = {0x5A4D,
                                   static_cast<std::uint16_t>(image_end % 512),
                                   static_cast<std::uint16_t>(pages),
                                   0,
                                   2,
                                   0x10,
                                   0xFFFF,
                                   0,
                                   0x100,
                                   0,
                                   0,
                                   0,
                                   0x1C};
    for (std::size_t i = 0; i < std::size(words); ++i) {
        file[2 * i] = static_cast<std::uint8_t>(words[i]);
        file[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    file.insert(file.end(), {0xB8, 0x2A, 0x4C, 0xCD, 0x21});
    return file;
}

TEST(HostileDosCommand, WhatFollowsAnExesLoadModuleStaysOnTheDisk) {
    const TempFolder drive;
    // Data after the load module (overlays, an archive), far beyond what memory holds.
    std::vector<std::uint8_t> with_data = exe_returning_42();
    with_data.resize(3 << 20, 0xAA);
    drive.write("DATA.EXE", with_data);
    std::vector<std::uint8_t> huge = exe_returning_42(0x180000);
    huge.resize(0x200000);
    drive.write("HUGE.EXE", huge);
    drive.write("BIG.COM", std::vector<std::uint8_t>(2 << 20, 0x90));
    struct Case {
        const char* program;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"DATA", 42, ""},
        {"HUGE", kDosCannotLoad,
         "cannot load C:\\HUGE.EXE: its load module takes 1,572,832 bytes, more than the 1 MiB"},
        {"BIG", kDosCannotLoad,
         "cannot load C:\\BIG.COM: it is 2,097,152 bytes, and a .COM program holds at most "
         "65,280"},
    };
    for (const Case& c : cases) {
        const auto r = support::run_cli({"dos", "--drive", drive.path().string(), c.program});
        EXPECT_EQ(r.status, c.status) << c.program << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(HostileDosCommand, TheLimitNamesTheProgramThatWasRunning) {
    const TempFolder drive;
    drive.write("FIRST.COM", std::vector<std::uint8_t>{0xB8, 0x00, 0x4C, 0xCD, 0x21});
    drive.write("LOOP.COM", std::vector<std::uint8_t>{0xEB, 0xFE});  // jmp $
    const auto r = support::run_cli(
        {"dos", "--drive", drive.path().string(), "--limit", "0.5", "FIRST", ";", "LOOP"});
    EXPECT_EQ(r.status, kDosLimitReached);
    EXPECT_NE(r.err.find("tsrdesk dos: LOOP ran for the 0.500 s"), std::string::npos) << r.err;
}

// mov ah, 3Ch / xor cx, cx / mov dx, name / int 21h / mov bx, ax / mov ah, 40h / mov cx, 4 /
// mov dx, file / int 21h / push bx / mov ah, 40h / mov bx, 1 / mov cx, 4 / mov dx, text /
// int 21h / mov ah, 3Fh / xor bx, bx / mov cx, 1 / mov dx, text / int 21h / pop bx /
// mov ah, 3Eh / int 21h / mov ax, 4C00h / int 21h / name: db "OUT.TXT", 0 /
// text: db "out", 10 / file: db "file": writes its file, then its standard output, and reads
// standard input (which sends the output on) before it closes the file.
const std::vector<std::uint8_t> kWritesAFileThenItsOutput = {
    0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x39, 0x01, 0xCD, 0x21, 0x89, 0xC3, 0xB4, 0x40, 0xB9, 0x04,
    0x00, 0xBA, 0x45, 0x01, 0xCD, 0x21, 0x53, 0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x04, 0x00,
    0xBA, 0x41, 0x01, 0xCD, 0x21, 0xB4, 0x3F, 0x31, 0xDB, 0xB9, 0x01, 0x00, 0xBA, 0x41, 0x01,
    0xCD, 0x21, 0x5B, 0xB4, 0x3E, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'O',  'U',  'T',
    '.',  'T',  'X',  'T',  0x00, 'o',  'u',  't',  0x0A, 'f',  'i',  'l',  'e'};

TEST(HostileDosCommand, AClosedStandardOutputLeavesTheProgramsFilesAlone) {
    const TempFolder drive;
    drive.write("WRITES.COM", kWritesAFileThenItsOutput);
    // The executable itself, as a shell starts it with its standard output closed: the file the
    // program makes must not take the number of the stream.
    const std::string command = std::string(TSRDESK_EXECUTABLE) + " dos --drive " +
                                drive.path().string() + " WRITES >&- </dev/null 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "its output went nowhere";
    EXPECT_EQ(drive.read("OUT.TXT"), "file") << "and not into its file";
}

}  // namespace
}  // namespace tsrdesk::app
