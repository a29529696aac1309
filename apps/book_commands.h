// `tsrdesk add`, `list`, `next` and `search`: the appointment book from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

bool is_book_command(const std::string& name);

// `args[0]` is the command. Exit status: 0 done; 1 the book could not be read or saved; 2 a
// usage error or a date, time, rule or text refused (nothing is written then).
int run_book_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tsrdesk::app
