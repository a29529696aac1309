// Runs a chunk of Lua through the script runner and keeps what it wrote to stderr.
#pragma once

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

}  // namespace tsrdesk::script::testing
