// The tsrdesk command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

// `args` excludes the program name. Exit status: 0 success, 1 failure, 2 usage error.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tsrdesk::app
