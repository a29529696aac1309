// The command line: help, version, usage errors, script failures and arguments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/cli.h"
#include "apps/command_options.h"
#include "picture/png_decode.h"
#include "support/fifo_guard.h"

namespace tsrdesk::app {
namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = run_command_line(args, out, err);
    return {status, out.str(), err.str()};
}

std::string write_script(const std::string& name, const std::string& body) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << body;
    return path;
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
    EXPECT_EQ(run({"--help"}).status, 0);
    EXPECT_NE(run({"--help"}).out.find("tsrdesk run"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out.rfind("tsrdesk ", 0), 0u);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"run"}, "run needs a script file"},
        {{"run", "--fast", "x.lua"}, "unknown option --fast"},
        {{"run", "--trace", "--trace", "x.lua"}, "--trace is given twice; give each option once"},
        {{"run", "--trace=1", "x.lua"}, "--trace takes no value"},
        {{"run", "--memory=0", "x.lua"}, "--memory takes the MiB the script's Lua may use"},
        {{"--help", "extra"}, "--help takes no argument, but \"extra\" follows it"},
        {{"--version", "x"}, "--version takes no argument"},
        {{"add", "--help", "extra"}, "add --help takes no argument, but \"extra\" follows it"},
        {{"watch", "-h", "--book"}, "watch -h takes no argument"},
        {{"help", "frobnicate"}, "help: there is no command frobnicate; the commands are run,"},
        {{"help", "add", "list"}, "help add takes no argument, but \"list\" follows it"},
        {{"frobnicate", "--help"}, "unknown command frobnicate"},
    };
    // The reason and one line that points to --help, so that the reason stays on the screen.
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        const std::size_t end = r.err.find('\n');
        EXPECT_NE(r.err.substr(0, end).find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(end + 1), kHelpPointer);
    }
}

// Every command prints its own usage for --help, -h and `help COMMAND`: its synopsis, which
// the whole usage shows too, and a line for each option the synopsis names.
TEST(CommandLine, EveryCommandHasItsOwnHelp) {
    const std::string whole = run({"--help"}).out;
    for (const char* command : {"run", "shot", "dos", "add", "list", "next", "search", "keep-past",
                                "import", "export", "watch", "help"}) {
        SCOPED_TRACE(command);
        const CliRun r = run({command, "--help"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string head = "usage: tsrdesk " + std::string(command) + " ";
        ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
        EXPECT_EQ(run({command, "-h"}).out, r.out);
        EXPECT_EQ(run({"help", command}).out, r.out);
        const std::string first_line = r.out.substr(7, r.out.find('\n') - 7);
        EXPECT_NE(whole.find(first_line), std::string::npos) << first_line;
        // The synopsis: its first line and those under it that start as far in.
        std::size_t end = r.out.find('\n');
        while (r.out.compare(end + 1, 7, "       ") == 0)
            end = r.out.find('\n', end + 1);
        const std::string synopsis = r.out.substr(0, end), rest = r.out.substr(end);
        for (std::size_t at = synopsis.find("--"); at != std::string::npos;
             at = synopsis.find("--", at + 2)) {
            const std::size_t to = synopsis.find_first_of(" =])|", at);
            const std::string option = synopsis.substr(at, to - at);
            EXPECT_NE(rest.find("\n  " + option), std::string::npos) << option << " in " << r.out;
        }
    }
    EXPECT_EQ(run({"help"}).out, whole);
}

// No command line of a real process holds a NUL byte, but a caller of run_command_line can
// pass one: a path cut short there would name another file, so the line is refused whole.
TEST(CommandLine, AnArgumentWithANulByteIsRefusedBeforeAnyFileIsTouched) {
    const std::string dir = ::testing::TempDir() + "cli-nul-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string nul(1, '\0');
    const std::vector<std::string> lines[] = {
        {"export", dir + "/out" + nul + ".ics", "--book", dir + "/book"},
        {"add", "--book=" + dir + "/book" + nul + "x", "--date", "2027-01-05", "--time", "09:00",
         "Tea"},
        {"shot", dir + "/x" + nul + ".png"},
        {"run", dir + "/s" + nul + ".lua"},
    };
    for (const auto& line : lines) {
        const CliRun r = run(line);
        EXPECT_EQ(r.status, 2) << line[0];
        EXPECT_NE(r.err.find("holds a NUL byte"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(nul), std::string::npos) << "the message shows it as \\0";
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a file was written under a shortened name";
    std::filesystem::remove_all(dir);
}

// `tsrdesk export > backup.ics` on a full disk must not end with status 0.
TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
    struct Full : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    } full;
    std::ostream out(&full);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--date", "2026-12-24"}}) {
        std::ostringstream err;
        EXPECT_EQ(run_command_line(args, out, err), 1) << args[0];
        EXPECT_NE(err.str().find("cannot write to the standard output"), std::string::npos)
            << err.str();
        out.clear();
    }
}

TEST(CommandLine, ScriptErrorsGiveFileLineAndVirtualTime) {
    const std::string path = write_script(
        "fails.lua",
        "local pc = require('pc')\nlocal m = pc.machine{}\nm:advance(2)\nerror('boom')\n");
    const CliRun r = run({"run", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("fails.lua:4: boom"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("virtual time 2.0"), std::string::npos) << r.err;
    const CliRun missing = run({"run", ::testing::TempDir() + "no-such-script.lua"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("tsrdesk run: cannot open " + ::testing::TempDir() +
                               "no-such-script.lua: No such file or directory\n"),
              std::string::npos)
        << missing.err;
    const CliRun folder = run({"run", ::testing::TempDir()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err.find("cannot read " + ::testing::TempDir() + ": cannot"),
              std::string::npos)
        << "the reason is told once: " << folder.err;
    const CliRun syntax = run({"run", write_script("syntax.lua", "this is not lua\n")});
    EXPECT_EQ(syntax.status, 1);
    EXPECT_NE(syntax.err.find("syntax.lua:1:"), std::string::npos) << syntax.err;
}

// A script is read without waiting on what its path names: a FIFO that no program writes is an
// empty script, not a run that never starts. A first line for the shell, after a byte order mark,
// is skipped as Lua skips it, and the lines after it keep their numbers.
TEST(CommandLine, ScriptsFromFifosAndWithAFirstLineForTheShell) {
    const std::filesystem::path fifo_path = ::testing::TempDir() + "script-fifo";
    std::filesystem::remove(fifo_path);
    const support::FifoGuard fifo(fifo_path);
    const CliRun from_fifo = run({"run", fifo.path().string()});
    EXPECT_EQ(from_fifo.status, 0) << from_fifo.err;
    EXPECT_FALSE(fifo.rescued()) << "tsrdesk run waited on the FIFO";

    const CliRun shebang = run({"run", write_script("shebang.lua",
                                                    "\xEF\xBB\xBF#!/usr/bin/env "
                                                    "tsrdesk run\nlocal x = 1\n"
                                                    "error('third')\n")});
    EXPECT_EQ(shebang.status, 1);
    EXPECT_NE(shebang.err.find("shebang.lua:3: third"), std::string::npos) << shebang.err;
}

TEST(CommandLine, ArgumentsReachTheScriptAndTraceShowsCalls) {
    const std::string path =
        write_script("args.lua",
                     "assert(arg[1] == 'one' and arg[2] == 'two' and arg[0]:find('args.lua'))\n"
                     "local m = require('pc').machine{}\nm:int(0x11, {})\n");
    EXPECT_EQ(run({"run", path, "one", "two"}).status, 0) << run({"run", path, "one", "two"}).err;
    EXPECT_EQ(run({"run", "--", path, "one", "two"}).status, 0) << "-- ends the options";
    const CliRun traced = run({"run", "--trace", path, "one", "two"});
    EXPECT_EQ(traced.status, 0);
    EXPECT_NE(traced.err.find("-> INT 11h"), std::string::npos) << traced.err;
    EXPECT_NE(traced.err.find("<- INT 11h"), std::string::npos);
}

// A script that grows without end stops at its Lua memory limit, whether it grows in its main
// chunk or in a routine that the machine calls.
TEST(CommandLine, AScriptEndsAtItsMemoryLimit) {
    const char* growing = "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 100) .. i end\n";
    for (const std::string& body : {std::string(growing),
                                    "local m = require('pc').machine{}\n"
                                    "local seg, off = m:routine(function() " +
                                        std::string(growing) + " end)\nm:call(seg, off, {})\n"}) {
        const CliRun r = run({"run", "--memory", "16", write_script("grows.lua", body)});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("its limit of 16 MiB; run --memory MIB allows more"),
                  std::string::npos)
            << r.err;
    }
}

TEST(CommandLine, ShotUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"shot"}, "shot needs the PNG file to write"},
        {{"shot", "--scale", "5", "a.png"}, "--scale takes 1 to 4, not 5"},
        {{"shot", "--scale", "2x", "a.png"}, "--scale takes 1 to 4, not 2x"},
        {{"shot", "a.png", "--scale"}, "--scale needs a value"},
        {{"shot", "a.png", "b.png"}, "shot writes one file"},
        {{"shot", "--big", "a.png"}, "unknown option --big"},
        {{"shot", "--scale=2", "--scale", "3", "a.png"}, "--scale is given twice"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        const std::size_t end = r.err.find('\n');
        EXPECT_NE(r.err.substr(0, end).find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(end + 1), kHelpPointer);
    }
    const CliRun no_font = run({"shot", "--font", ::testing::TempDir() + "none.psf", "a.png"});
    EXPECT_EQ(no_font.status, 1);
    EXPECT_NE(no_font.err.find("cannot read font"), std::string::npos) << no_font.err;
}

// Without a terminal the desk prints its main screen once, with the clock and book asked for,
// and writes nothing.
TEST(CommandLine, TheDeskWithoutATerminalPrintsItsMainScreen) {
    const std::string book = ::testing::TempDir() + "cli-desk-book";
    std::ofstream(book) << "# tsrdesk appointments 1\n2026-12-24 14:00 once Dentist\n";
    const CliRun r = run({"--book", book, "--date=2026-12-24", "--time", "09:00:00"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Thu 24 Dec 26 09:00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Dentist"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("F10 Quit"), std::string::npos) << r.out;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case refused[] = {
        {{"--date", "2026-02-30"}, "--date 2026-02-30: "},
        {{"--time", "25:00"}, "--time 25:00: give the time as HH:MM or HH:MM:SS"},
        {{"--time"}, "--time needs a value"},
        {{"--loud"}, "unknown option --loud"},
        {{"--quiet", "--time=09:00", "--quiet"}, "--quiet is given twice"},
        {{"--quiet", "extra"}, "the desk takes no argument \"extra\""},
    };
    for (const auto& c : refused) {
        const CliRun bad = run(c.args);
        EXPECT_EQ(bad.status, 2) << c.message;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
}

class Shot : public picture::testing::WithPcFont {};

TEST_F(Shot, WritesTheDemoScreenAtTheScaleAsked) {
    const std::string path = ::testing::TempDir() + "shot.png";
    const CliRun r = run({"shot", "--scale=2", "--book", ::testing::TempDir() + "no-book", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote the screen to " + path + "\n") << "as add, import and export report";
    const auto png = picture::testing::decode_png(path);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 1440);
    EXPECT_EQ(png.height, 800);
    const CliRun unwritable = run({"shot", ::testing::TempDir() + "no-such-dir/shot.png"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write PNG file"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace tsrdesk::app
