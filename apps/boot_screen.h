// The headless start: boots a machine with the resident programs and shows its screen.
#pragma once

#include <iosfwd>

#include "platform/screen.h"

namespace tsrdesk::app {

// Boots a machine, loads the resident programs, runs the demo and returns its last screen.
// The piped `tsrdesk` prints it and `tsrdesk shot` draws it.
platform::Screen run_headless_demo();

// Prints `screen` as UTF-8 text and a line about the cursor; returns the exit status.
int print_screen(const platform::Screen& screen, std::ostream& out);

}  // namespace tsrdesk::app
