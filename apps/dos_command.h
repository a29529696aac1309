// `tsrdesk dos`: real DOS programs on a PC with sysserv, uiserv and alarmpop resident, live on
// the terminal or headless with standard input and output joined to the process's.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

// The exit statuses of `tsrdesk dos` itself; otherwise it exits with the program's return code.
inline constexpr int kDosLimitReached = 124;    // --limit passed before the programs ended
inline constexpr int kDosMachineStopped = 125;  // a machine fault ended the run
inline constexpr int kDosCannotLoad = 126;      // DOS refused the program (format, memory)
inline constexpr int kDosNotFound = 127;        // no such program on the drive
inline constexpr int kDosQuit = 130;            // the person ended it with the quit key

// `args[0]` is "dos".
int run_dos_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tsrdesk::app
