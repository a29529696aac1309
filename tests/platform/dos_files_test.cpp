// DOS files on drive C:, a host folder: handles, names without case, 8.3 names only, nothing
// outside the folder, folders, find first and next, attributes and times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dos_support.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::TempFolder;

// A machine whose drive C: is a fresh folder, and a data segment for names and buffers;
// calls come from outside the machine, with DOS's own handles.
class DriveMachine : public ::testing::Test {
  protected:
    DriveMachine() : data_(*m_.dos().allocate(0x1000)) { m_.dos().mount_drive(folder_.path()); }

    Registers call(std::uint16_t ax, const std::function<void(Registers&)>& setup = {}) {
        return testing::call_dos(m_, data_, ax, setup);
    }
    // A call that names `name` in DS:DX.
    Registers named(std::uint16_t ax, const std::string& name, std::uint16_t cx = 0) {
        m_.memory().write_string(FarPtr{data_, 0}, name);
        return call(ax, [&](Registers& r) {
            r.dx = 0;
            r.cx = cx;
        });
    }
    std::uint16_t open(const std::string& name, std::uint8_t mode = 0) {
        const Registers r = named(static_cast<std::uint16_t>(0x3D00 | mode), name);
        EXPECT_FALSE(r.flag(Flag::Carry)) << "open " << name << ": error " << r.ax;
        return r.ax;
    }
    Registers write(std::uint16_t handle, const std::string& bytes) {
        m_.memory().write_bytes(FarPtr{data_, 0x200},
                                std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return call(0x4000, [&](Registers& r) {
            r.bx = handle;
            r.cx = static_cast<std::uint16_t>(bytes.size());
            r.dx = 0x200;
        });
    }
    std::string read(std::uint16_t handle, std::uint16_t count) {
        const Registers r = call(0x3F00, [&](Registers& rr) {
            rr.bx = handle;
            rr.cx = count;
            rr.dx = 0x200;
        });
        if (r.flag(Flag::Carry)) return "error " + std::to_string(r.ax);
        const auto bytes = m_.memory().read_bytes(FarPtr{data_, 0x200}, r.ax);
        return std::string(bytes.begin(), bytes.end());
    }
    std::uint32_t seek(std::uint16_t handle, std::uint8_t how, std::int32_t offset) {
        const Registers r = call(static_cast<std::uint16_t>(0x4200 | how), [&](Registers& rr) {
            rr.bx = handle;
            rr.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
            rr.dx = static_cast<std::uint16_t>(offset);
        });
        EXPECT_FALSE(r.flag(Flag::Carry));
        return static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    }
    // The DOS error of a call, 0 when it succeeded.
    static int error_of(const Registers& r) { return r.flag(Flag::Carry) ? r.ax : 0; }

    TempFolder folder_;
    Machine m_;
    std::uint16_t data_;
};

TEST_F(DriveMachine, CreateWriteSeekReadAndCloseAFile) {
    const Registers created = named(0x3C00, "TEST.DAT");
    ASSERT_FALSE(created.flag(Flag::Carry));
    const std::uint16_t h = created.ax;
    EXPECT_EQ(h, 5) << "handles 0-4 are open, the first new one is 5";
    EXPECT_EQ(write(h, "ABCDEFGHIJKLMNOPQRSTUVWXYZ").ax, 26);
    EXPECT_EQ(folder_.read("TEST.DAT"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        << "on the host as soon as it is written";
    EXPECT_EQ(seek(h, 1, 0), 26u);
    EXPECT_EQ(seek(h, 0, 10), 10u);
    write(h, "0123");
    EXPECT_EQ(seek(h, 2, -4), 22u);
    EXPECT_EQ(read(h, 10), "WXYZ");
    EXPECT_EQ(read(h, 10), "") << "at the end: 0 bytes, no error";
    EXPECT_EQ(seek(h, 0, 100000), 100000u) << "past the end is allowed";
    EXPECT_EQ(read(h, 10), "");
    EXPECT_EQ(error_of(call(0x3E00, [&](Registers& r) { r.bx = h; })), 0);
    EXPECT_EQ(error_of(call(0x3E00, [&](Registers& r) { r.bx = h; })), 6);

    const std::uint16_t ro = open("test.dat");
    EXPECT_EQ(read(ro, 64), "ABCDEFGHIJ0123OPQRSTUVWXYZ") << "found without case";
    EXPECT_EQ(error_of(write(ro, "x")), 5) << "read-only handle";
    call(0x3E00, [&](Registers& r) { r.bx = ro; });

    const std::uint16_t rw = open("TEST.DAT", 2);
    seek(rw, 0, 4);
    EXPECT_EQ(write(rw, "").ax, 0);
    EXPECT_EQ(folder_.read("TEST.DAT"), "ABCD") << "writing 0 bytes cuts the file";
    call(0x3E00, [&](Registers& r) { r.bx = rw; });
    EXPECT_FALSE(named(0x3C00, "TEST.DAT").flag(Flag::Carry));
    EXPECT_EQ(folder_.read("TEST.DAT"), "") << "create empties an existing file";
}

TEST_F(DriveMachine, ErrorsOfNamesAndHandles) {
    folder_.write("FILE.TXT", "x");
    std::filesystem::create_directory(folder_.path() / "SUB");
    folder_.write("SUB/INNER.TXT", "y");
    struct Case {
        const char* what;
        std::uint16_t ax;
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"open a missing file", 0x3D00, "MISSING.DAT", 2},
        {"open in a missing folder", 0x3D00, "NODIR\\X.DAT", 3},
        {"create in a missing folder", 0x3C00, "NODIR\\X.DAT", 3},
        {"open a folder", 0x3D00, "SUB", 5},
        {"open with access 3", 0x3D03, "FILE.TXT", 0x0C},
        {"open with wildcards", 0x3D00, "*.TXT", 2},
        {"create new over a file", 0x5B00, "FILE.TXT", 0x50},
        {"delete a missing file", 0x4100, "NOPE.TXT", 2},
        {"delete a folder", 0x4100, "SUB", 5},
        {"make a folder that exists", 0x3900, "SUB", 5},
        {"make a folder in a missing one", 0x3900, "NODIR\\NEW", 3},
        {"remove a folder holding a file", 0x3A00, "SUB", 5},
        {"remove a missing folder", 0x3A00, "NOPE", 3},
        {"remove the root", 0x3A00, "\\", 5},
        {"change to a missing folder", 0x3B00, "NOPE", 3},
        {"change to a file", 0x3B00, "FILE.TXT", 3},
        {"another drive", 0x3D00, "D:\\FILE.TXT", 3},
        {"a bad character", 0x3D00, "FI\"LE.TXT", 2},
        {"an empty name", 0x3D00, "", 2},
        {"a name with two dots", 0x3D00, "A.B.C", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(named(c.ax, c.name)), c.error) << c.what;

    for (const std::uint16_t function : {0x3F00, 0x4000, 0x4200, 0x3E00, 0x4500, 0x5700})
        for (const std::uint16_t handle : {99, 12})
            EXPECT_EQ(error_of(call(function, [&](Registers& r) { r.bx = handle; })), 6)
                << std::hex << function << " on handle " << std::dec << handle;
    EXPECT_EQ(error_of(call(0x4703,
                            [&](Registers& r) {
                                r.set_dl(5);
                                r.si = 0;
                            })),
              0x0F)
        << "47h for E:";
}

TEST_F(DriveMachine, OnlyNamesThatFit83AreThereAndNothingOutsideTheFolder) {
    folder_.write("Mixed.Txt", "mixed");
    folder_.write("longfilename.txt", "long");
    folder_.write("LONGFILE.TXT", "cut");
    folder_.write(".hidden", "dot");
    TempFolder outside;
    outside.write("SECRET.TXT", "secret");
    std::filesystem::create_symlink(outside.path() / "SECRET.TXT", folder_.path() / "LINK.TXT");
    std::filesystem::create_symlink(outside.path(), folder_.path() / "OUT");
    std::filesystem::create_symlink(folder_.path() / "Mixed.Txt", folder_.path() / "INSIDE.TXT");

    EXPECT_EQ(read(open("MIXED.TXT"), 10), "mixed");
    EXPECT_EQ(read(open("longfilename.txt"), 10), "cut")
        << "DOS cuts each part to 8.3 before it looks";
    EXPECT_EQ(read(open("INSIDE.TXT"), 10), "mixed") << "a link inside the folder leads on";
    EXPECT_EQ(error_of(named(0x3D00, "LINK.TXT")), 2) << "a link out is not there";
    EXPECT_EQ(error_of(named(0x3D00, "OUT\\SECRET.TXT")), 3);
    EXPECT_EQ(error_of(named(0x3D00, "..\\SECRET.TXT")), 3) << "nothing above the root";
    EXPECT_EQ(error_of(named(0x3B00, "..")), 3);
    EXPECT_EQ(error_of(named(0x3C00, "OUT\\NEW.TXT")), 3) << "no file made through a link out";
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "NEW.TXT"));

    // What a listing shows: the names that fit, upper-case, links out left out.
    m_.memory().write_string(FarPtr{data_, 0}, "*.*");
    Registers r = call(0x1A00, [](Registers& rr) { rr.dx = 0x100; });
    r = named(0x4E00, "*.*", 0x10);
    std::vector<std::string> names;
    while (!r.flag(Flag::Carry)) {
        names.push_back(m_.memory().read_string(FarPtr{data_, 0x11E}, 13));
        r = call(0x4F00);
    }
    EXPECT_EQ(r.ax, 0x12);
    EXPECT_EQ(names, (std::vector<std::string>{"INSIDE.TXT", "LONGFILE.TXT", "MIXED.TXT"}));
}

TEST_F(DriveMachine, FoldersAndTheCurrentFolder) {
    const auto cwd = [&] {
        const Registers r = call(0x4700, [](Registers& rr) {
            rr.set_dl(0);
            rr.si = 0x300;
        });
        return r.flag(Flag::Carry) ? "error" : m_.memory().read_string(FarPtr{data_, 0x300}, 64);
    };
    EXPECT_EQ(cwd(), "");
    EXPECT_EQ(error_of(named(0x3900, "subdir")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "SUBDIR")) << "made upper-case";
    EXPECT_EQ(error_of(named(0x3B00, "subdir")), 0);
    EXPECT_EQ(cwd(), "SUBDIR");
    EXPECT_EQ(error_of(named(0x3900, "DEEP")), 0);
    EXPECT_EQ(error_of(named(0x3B00, "DEEP")), 0);
    EXPECT_EQ(cwd(), "SUBDIR\\DEEP");
    EXPECT_EQ(error_of(named(0x3C00, "F.TXT")), 0) << "relative to the current folder";
    EXPECT_TRUE(folder_.exists("SUBDIR/DEEP/F.TXT"));
    EXPECT_EQ(error_of(named(0x3B00, "..")), 0);
    EXPECT_EQ(cwd(), "SUBDIR");
    EXPECT_EQ(error_of(named(0x3A00, "DEEP\\..")), 0x10) << "the current folder itself";
    EXPECT_EQ(error_of(named(0x3B00, "C:\\SUBDIR\\DEEP")), 0);
    EXPECT_EQ(cwd(), "SUBDIR\\DEEP");
    EXPECT_EQ(error_of(named(0x3B00, "/")), 0) << "either slash";
    EXPECT_EQ(cwd(), "");
    EXPECT_EQ(error_of(named(0x4100, "SUBDIR\\DEEP\\F.TXT")), 0);
    EXPECT_EQ(error_of(named(0x3A00, "SUBDIR\\DEEP")), 0);
    EXPECT_FALSE(folder_.exists("SUBDIR/DEEP"));

    folder_.write("OLD.TXT", "o");
    m_.memory().write_string(FarPtr{data_, 0x100}, "SUBDIR\\NEW.TXT");
    m_.memory().write_string(FarPtr{data_, 0}, "old.txt");
    EXPECT_EQ(error_of(call(0x5600,
                            [](Registers& r) {
                                r.dx = 0;
                                r.di = 0x100;
                            })),
              0);
    EXPECT_EQ(folder_.read("SUBDIR/NEW.TXT"), "o") << "renamed into another folder";
}

TEST_F(DriveMachine, FindFirstAndNextWithPatternsAndAttributes) {
    std::filesystem::create_directories(folder_.path() / "FDIR" / "SUB");
    folder_.write("FDIR/A.DAT", "123");
    folder_.write("FDIR/B.DAT", "12345");
    folder_.write("FDIR/C.TXT", "1234567");
    call(0x1A00, [](Registers& r) { r.dx = 0x100; });
    const auto find = [&](const std::string& pattern, std::uint16_t attributes) {
        std::string found;
        Registers r = named(0x4E00, pattern, attributes);
        while (!r.flag(Flag::Carry)) {
            found += (found.empty() ? "" : " ") + m_.memory().read_string(FarPtr{data_, 0x11E}, 13);
            r = call(0x4F00);
        }
        return found + " / " + std::to_string(r.ax);
    };
    struct Case {
        const char* pattern;
        std::uint16_t attributes;
        const char* found;
    };
    const Case cases[] = {
        {"FDIR\\?.DAT", 0, "A.DAT B.DAT / 18"},
        {"FDIR\\*.*", 0, "A.DAT B.DAT C.TXT / 18"},
        {"FDIR\\*.*", 0x10, ". .. A.DAT B.DAT C.TXT SUB / 18"},
        {"FDIR\\B*", 0, " / 18"},
        {"fdir\\a.dat", 0, "A.DAT / 18"},
        {"FDIR\\SUB", 0x10, "SUB / 18"},
        {"FDIR\\SUB", 0, " / 18"},
        {"FDIR\\*.XYZ", 0, " / 18"},
        {"NODIR\\*.*", 0, " / 3"},
        {"*.*", 0x10, "FDIR / 18"},
        {"FDIR\\", 0x10, ". .. A.DAT B.DAT C.TXT SUB / 18"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.pattern, c.attributes), c.found) << c.pattern << " " << c.attributes;

    ASSERT_FALSE(named(0x4E00, "FDIR\\C.TXT").flag(Flag::Carry));
    const SegmentView dta(m_.memory(), FarPtr{data_, 0x100});
    EXPECT_EQ(dta.get(Field<std::uint8_t>{0x15}), 0x20);
    EXPECT_EQ(dta.get(Field<std::uint32_t>{0x1A}), 7u);
    struct stat st {};
    ASSERT_EQ(::stat((folder_.path() / "FDIR/C.TXT").c_str(), &st), 0);
    const DosTimestamp host = dos_timestamp(st.st_mtime);
    EXPECT_EQ(dta.get(Field<std::uint16_t>{0x16}), host.time);
    EXPECT_EQ(dta.get(Field<std::uint16_t>{0x18}), host.date);
    // Deleting each file found as the search goes on, as a "delete *.*" does: every one goes.
    std::filesystem::create_directory(folder_.path() / "DEL");
    for (const char* name : {"1.TXT", "2.TXT", "3.TXT", "4.TXT"})
        folder_.write(std::string("DEL/") + name, "x");
    int deleted = 0;
    for (Registers r = named(0x4E00, "DEL\\*.*"); !r.flag(Flag::Carry); r = call(0x4F00)) {
        const std::string found = m_.memory().read_string(FarPtr{data_, 0x11E}, 13);
        m_.memory().write_string(FarPtr{data_, 0x300}, "DEL\\" + found);
        deleted += error_of(call(0x4100, [](Registers& rr) { rr.dx = 0x300; })) == 0;
    }
    EXPECT_EQ(deleted, 4);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path() / "DEL"));
    // A DTA that holds no search of DOS's: no more files, never a crash.
    m_.memory().fill(FarPtr{data_, 0x100}, 0x15, 0xAB);
    EXPECT_EQ(error_of(call(0x4F00)), 0x12);
}

TEST_F(DriveMachine, AttributesTimesAndDevices) {
    folder_.write("F.TXT", "f");
    EXPECT_EQ(named(0x4300, "F.TXT").cx, 0x20);
    EXPECT_EQ(error_of(named(0x4301, "F.TXT", 0x01)), 0);
    EXPECT_EQ(named(0x4300, "F.TXT").cx, 0x21);
    EXPECT_EQ(error_of(named(0x3D01, "F.TXT")), 5) << "read-only: no writing";
    EXPECT_EQ(error_of(named(0x4100, "F.TXT")), 5) << "nor deleting";
    EXPECT_EQ(error_of(named(0x4301, "F.TXT", 0x10)), 5) << "a file cannot become a folder";
    named(0x4301, "F.TXT", 0x20);

    const std::uint16_t h = open("F.TXT", 2);
    const DosTimestamp stamp{(13 << 11) | (45 << 5) | 15, ((2021 - 1980) << 9) | (7 << 5) | 4};
    call(0x5701, [&](Registers& r) {
        r.bx = h;
        r.cx = stamp.time;
        r.dx = stamp.date;
    });
    write(h, "more");
    call(0x3E00, [&](Registers& r) { r.bx = h; });
    struct stat st {};
    ASSERT_EQ(::stat((folder_.path() / "F.TXT").c_str(), &st), 0);
    const DosTimestamp host = dos_timestamp(st.st_mtime);
    EXPECT_EQ(host.time, stamp.time) << "the time set is kept when the file closes";
    EXPECT_EQ(host.date, stamp.date);

    const std::uint16_t nul = open("NUL");
    EXPECT_EQ(call(0x4400, [&](Registers& r) { r.bx = nul; }).dx & 0x80, 0x80);
    EXPECT_EQ(read(nul, 10), "");
    const std::uint16_t also = open("SUB\\NUL.TXT");
    EXPECT_EQ(call(0x4400, [&](Registers& r) { r.bx = also; }).dx, 0x8084)
        << "a device in any folder, with any extension";
    const std::uint16_t file = open("F.TXT");
    EXPECT_EQ(call(0x4400, [&](Registers& r) { r.bx = file; }).dx & 0xBF, 0x02) << "a file on C:";
}

TEST_F(DriveMachine, DuplicatedHandlesShareTheirPositionUntilTheLastCloses) {
    folder_.write("F.TXT", "0123456789");
    const std::uint16_t a = open("F.TXT");
    const Registers dup = call(0x4500, [&](Registers& r) { r.bx = a; });
    ASSERT_FALSE(dup.flag(Flag::Carry));
    EXPECT_EQ(read(a, 3), "012");
    EXPECT_EQ(read(dup.ax, 3), "345") << "one file, one position";
    call(0x3E00, [&](Registers& r) { r.bx = a; });
    EXPECT_EQ(read(dup.ax, 3), "678") << "still open through the other handle";
    // 46h: handle 1 made the file's, as a program redirects its own output.
    call(0x4600, [&](Registers& r) {
        r.bx = dup.ax;
        r.cx = 1;
    });
    EXPECT_EQ(read(1, 5), "9");
    // Every handle in use: error 4.
    std::vector<std::uint16_t> opened;
    for (;;) {
        const Registers r = named(0x3D00, "F.TXT");
        if (r.flag(Flag::Carry)) {
            EXPECT_EQ(r.ax, 4);
            break;
        }
        opened.push_back(r.ax);
    }
    EXPECT_EQ(opened.size(), 14u) << "of 20 handles, 0-4 and the duplicate are taken";
}

TEST_F(DriveMachine, FreeSpaceAndDrives) {
    const Registers c = call(0x3600, [](Registers& r) { r.set_dl(3); });
    EXPECT_NE(c.ax, 0xFFFF);
    EXPECT_EQ(c.cx, 512);
    EXPECT_LE(c.bx, c.dx) << "free clusters no more than all of them";
    EXPECT_EQ(call(0x3600, [](Registers& r) { r.set_dl(5); }).ax, 0xFFFF);
    EXPECT_EQ(call(0x1900).al(), 2);
    EXPECT_GE(call(0x0E00, [](Registers& r) { r.set_dl(0); }).al(), 3);
    EXPECT_EQ(call(0x1900).al(), 2) << "A: is not there: C: stays current";
}

}  // namespace
}  // namespace tsrdesk::platform
