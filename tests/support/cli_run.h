// Runs the tsrdesk command line in the test's process and keeps what it printed.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/cli.h"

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

// The bytes of a file; empty when there is none.
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace tsrdesk::support
