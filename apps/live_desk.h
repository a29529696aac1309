// The desk a person uses: the shell on a fresh machine, live on the controlling terminal.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "apps/desk_options.h"

namespace tsrdesk::app {

// Runs the desk on the terminal until the person quits; returns the exit status (0 on quit,
// 128 + n when signal n ended it). Throws what ends it otherwise (a machine fault), with the
// terminal already given back.
int run_live_desk(const DeskOptions& options);

// Where `--cable PATH` meets the other desk: the user's runtime directory for an empty path or
// a bare name, the path itself otherwise.
std::filesystem::path cable_socket_path(const std::filesystem::path& given);

}  // namespace tsrdesk::app
