// `tsrdesk dos` refuses what it cannot run with one clear line and its own exit status.
#include <gtest/gtest.h>

#include "apps/dos_command.h"
#include "platform/dos_support.h"
#include "support/cli_run.h"

namespace tsrdesk::app {
namespace {

using support::run_cli;

using platform::testing::TempFolder;

// Runs the command through run_cli with argument lists and checks the exit status and the captured
// output. The cases go from the help text, through command lines that are refused, to a program
// that is not on the drive and one that is there but cannot be loaded. The last two each mount a
// fresh temporary folder as the drive, so what the lookup finds depends only on what the test
// wrote there.
TEST(DosCommand, HelpPrintsTheUsageAndTheExitStatuses) {
    const auto r = run_cli({"dos", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: tsrdesk dos [--drive DIR]"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status: the last program's return code"), std::string::npos);
    EXPECT_NE(run_cli({"--help"}).out.find("tsrdesk dos [--drive DIR]"), std::string::npos)
        << "the main usage names the command";
}

TEST(DosCommand, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        // A part of the message that must appear, not the whole of it.
        const char* says;
        // True where the command line is malformed, such as a missing program or an unknown
        // option; false where an option's value is at fault, when the message stands without the
        // usage text.
        bool usage_follows;
    };
    const Case cases[] = {
        {{"dos"}, "dos needs a program to run (PROG)", true},
        {{"dos", "--xt"}, "dos needs a program to run", true},
        {{"dos", "--frobnicate", "X"}, "unknown option --frobnicate", true},
        {{"dos", "--drive"}, "--drive needs a value", true},
        {{"dos", "--limit", "soon", "X"}, "--limit takes the seconds", false},
        {{"dos", "--limit", "-1", "X"}, "--limit takes the seconds", false},
        {{"dos", "--env", "NOEQUALS", "X"}, "--env takes NAME=VALUE, not \"NOEQUALS\"", false},
        {{"dos", "--env=", "X"}, "--env takes NAME=VALUE", false},
        {{"dos", "--keys", "<Nope>", "X"}, "--keys: unknown key <Nope>", false},
        {{"dos", "--screen", "--screen", "X"}, "--screen is given twice", true},
        {{"dos", "X", ";"}, "a program must follow each ';'", true},
        {{"dos", ";", "X"}, "a program must come before each ';'", true},
        {{"dos", "--date", "2024-02-30", "X"}, "--date 2024-02-30", false},
        {{"dos", "--drive", "/nonexistent/folder", "X"}, "cannot be used", false},
        {{"dos", "--drive", "/etc/passwd", "X"}, "is not a folder", false},
    };
    for (const Case& c : cases) {
        const auto r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(r.err.rfind("tsrdesk dos: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Compares two bools, so a usage text that appears uninvited fails the case just as a
        // missing one does.
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.usage_follows) << r.err;
    }
}

TEST(DosCommand, AMissingProgramIsToldWithWhereItWasLookedFor) {
    const TempFolder drive;
    const std::string folder = drive.path().string();
    const auto r = run_cli({"dos", "--drive", folder, "NOPE"});
    EXPECT_EQ(r.status, kDosNotFound);
    EXPECT_NE(r.err.find("NOPE is not a program on drive C: (" + folder + ")"), std::string::npos)
        << r.err;
    // NOPE was given without an extension, so the message lists both names that were tried.
    EXPECT_NE(r.err.find("tried NOPE.COM and .EXE"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
}

TEST(DosCommand, AProgramDosCannotLoadIsRefused) {
    const TempFolder drive;
    // An .EXE header that says 64 pages, in a file of 32 bytes.
    std::string header(32, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    // Low byte of the page count at offset 4: 40h is 64 pages of 512 bytes, 32,768 bytes in all,
    // against the 32 really there.
    header[4] = 0x40;
    // Header size in 16-byte paragraphs: 2 makes 32 bytes, the whole file, so the header itself is
    // complete and only the image is missing.
    header[8] = 2;
    drive.write("BAD.EXE", header);
    // The name is typed in lower case, yet the message must show it as C:\BAD.EXE.
    const auto r = run_cli({"dos", "--drive", drive.path().string(), "bad.exe"});
    EXPECT_EQ(r.status, kDosCannotLoad);
    EXPECT_NE(r.err.find("cannot load C:\\BAD.EXE: the file is truncated"), std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace tsrdesk::app
