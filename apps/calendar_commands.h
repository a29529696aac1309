// `tsrdesk import` and `tsrdesk export`: the book to and from iCalendar files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

bool is_calendar_command(const std::string& name);

// `args[0]` is the command. Exit status: 0 done; 1 a file could not be read or written, or
// is no iCalendar file libical can read; 2 a usage error, or events the book cannot hold
// without --skip. Nothing is written on 1 or 2.
int run_calendar_command(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

}  // namespace tsrdesk::app
