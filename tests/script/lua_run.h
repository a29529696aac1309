// Runs a chunk of Lua through the script runner and keeps what it wrote to stderr.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "apps/script/script_runner.h"

namespace tsrdesk::script::testing {

struct LuaRun {
    int status;
    std::string err;
};

inline LuaRun run_lua(const std::string& source) {
    std::ostringstream err;
    const int status =
        run_script_source("local pc = require('pc')\n" + source, "=test.lua", {}, err);
    return {status, err.str()};
}

// The snippet must run to its end: its asserts are the checks.
inline void expect_runs(const std::string& source) {
    const auto r = run_lua(source);
    EXPECT_EQ(r.status, 0) << r.err;
}

// The snippet must stop with an error whose message holds `fragment`.
inline void expect_error(const std::string& source, const std::string& fragment) {
    const auto r = run_lua(source);
    EXPECT_EQ(r.status, 1) << source;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << source << "\n" << r.err;
}

}  // namespace tsrdesk::script::testing
