// The headless main screen.
#include "desk/shell/demo_screen.h"

#include <optional>

#include "desk/shell/quit_desk.h"
#include "desk/shell/shell.h"

namespace tsrdesk::shell {

platform::Screen demo_screen(platform::Machine& machine, const ShellOptions& options) {
    ShellOptions read_only = options;
    read_only.may_write_files = false;
    auto shell = std::make_unique<Shell>(read_only);
    std::optional<platform::Screen> shown;
    shell->on_main_menu_wait([&](Desk&) {
        shown = machine.screen();
        throw QuitDesk{};
    });
    machine.load(std::move(shell));
    return shown ? *shown : machine.screen();
}

}  // namespace tsrdesk::shell
