// The desk's keys as a person reads them: for --help, the manual page and the help row.
#pragma once

#include <string_view>

namespace tsrdesk::terminal {

// One line: the keys that stand in for the lock keys a terminal cannot send.
std::string_view lock_key_legend();

// Every key the terminal front end handles, with the stand-ins for the PC keys a terminal
// cannot tell apart; lines of at most 80 columns.
std::string_view key_bindings_help();

}  // namespace tsrdesk::terminal
