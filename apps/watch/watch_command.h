// `tsrdesk watch`: the book's alarms without the desk, headless, for as long as it runs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

// `args[0]` is "watch". Runs until SIGINT, SIGTERM or SIGHUP, then exits 0. Exit status 1 when
// the book cannot be read or rung (it is not there, cannot be read or saved, its folder cannot
// hold the bell); 2 a usage error.
int run_watch_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tsrdesk::app
