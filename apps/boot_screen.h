// The headless start: boots a machine with the resident programs and prints its screen.
#pragma once

#include <iosfwd>

namespace tsrdesk::app {

int show_boot_screen(std::ostream& out);

}  // namespace tsrdesk::app
