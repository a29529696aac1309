// The headless start: the desk's main screen without a person at the keys.
#pragma once

#include <iosfwd>

#include "apps/desk_options.h"
#include "platform/screen.h"

namespace tsrdesk::app {

// Boots the desk's machine, runs the shell until its main menu first waits for a key and
// returns that screen; the book is only read. The piped `tsrdesk` prints it and `tsrdesk shot`
// draws it.
platform::Screen run_headless_demo(const DeskOptions& options = {});

// Prints `screen` as UTF-8 text and a line about the cursor; returns the exit status.
int print_screen(const platform::Screen& screen, std::ostream& out);

}  // namespace tsrdesk::app
