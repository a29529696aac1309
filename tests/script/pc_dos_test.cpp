// m:drive and m:exec: DOS programs from a script.
#include <gtest/gtest.h>

#include "lua_run.h"

namespace tsrdesk::script {
namespace {

using testing::expect_error;

TEST(PcDos, ExecNeedsADriveAndAProgramOnIt) {
    expect_error("pc.machine():exec('X.COM')", "call m:drive(dir) first");
    expect_error("pc.machine():drive('/nonexistent/folder')", "cannot be used");
    expect_error("local m = pc.machine() m:drive('/') m:exec('NO_SUCH.COM')",
                 "NO_SUCH.COM is not a program on drive C: (/)");
    expect_error("local m = pc.machine() m:drive('/') m:exec('X', {1})",
                 "the arguments are strings");
}

}  // namespace
}  // namespace tsrdesk::script
