// Runs the tsrdesk command line in the test's process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "apps/cli.h"
#include "support/file_bytes.h"

namespace tsrdesk::support {

struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun run_cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = app::run_command_line(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace tsrdesk::support
