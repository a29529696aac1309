// The headless start: boots the desk's machine and takes the shell's main screen.
#include "apps/boot_screen.h"

#include <ostream>

#include "apps/desk_machine.h"
#include "desk/shell/demo_screen.h"

namespace tsrdesk::app {

platform::Screen run_headless_demo(const DeskOptions& options) {
    const auto machine = boot_desk_machine(desk_clock_start(options));
    shell::ShellOptions shell_options;
    shell_options.book_file = options.book;
    return shell::demo_screen(*machine, shell_options);
}

int print_screen(const platform::Screen& screen, std::ostream& out) {
    out << screen.text();
    out << "-- cursor at row " << screen.cursor_row() << ", column " << screen.cursor_column()
        << (screen.cursor_visible() ? "" : " (hidden)") << '\n';
    return 0;
}

}  // namespace tsrdesk::app
