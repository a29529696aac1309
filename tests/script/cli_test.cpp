// The command line: help, version, usage errors, script failures and arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/cli.h"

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
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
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
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
    const CliRun syntax = run({"run", write_script("syntax.lua", "this is not lua\n")});
    EXPECT_EQ(syntax.status, 1);
    EXPECT_NE(syntax.err.find("syntax.lua:1:"), std::string::npos) << syntax.err;
}

TEST(CommandLine, ArgumentsReachTheScriptAndTraceShowsCalls) {
    const std::string path =
        write_script("args.lua",
                     "assert(arg[1] == 'one' and arg[2] == 'two' and arg[0]:find('args.lua'))\n"
                     "local m = require('pc').machine{}\nm:int(0x11, {})\n");
    EXPECT_EQ(run({"run", path, "one", "two"}).status, 0) << run({"run", path, "one", "two"}).err;
    const CliRun traced = run({"run", "--trace", path, "one", "two"});
    EXPECT_EQ(traced.status, 0);
    EXPECT_NE(traced.err.find("-> INT 11h"), std::string::npos) << traced.err;
    EXPECT_NE(traced.err.find("<- INT 11h"), std::string::npos);
}

}  // namespace
}  // namespace tsrdesk::app
