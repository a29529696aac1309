// The shell program: its image and its entry point.
#include "desk/shell/shell.h"

#include "desk/shell/calls/caller.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/calls/dos_calls.h"
#include "desk/shell/desk.h"
#include "platform/resident.h"

namespace tsrdesk::shell {

namespace {

constexpr std::uint8_t kRetf = 0xCB, kIret = 0xCF;

}  // namespace

std::vector<std::uint8_t> Shell::image() const {
    platform::ProgramImage image = platform::resident::new_image(layout::kImageEnd);
    image.put(layout::kKeySourceEntry, kRetf);
    image.put(layout::kDeleteHookEntry, kRetf);
    image.put(layout::kKeyHookEntry, kIret);
    image.put(layout::kTimerHookEntry, kIret);
    return image.bytes();
}

void Shell::start(platform::Machine& machine, platform::Registers& regs) {
    Desk desk(machine, options_, regs.cs);
    if (on_main_menu_wait_) desk.on_main_menu_wait([this, &desk] { on_main_menu_wait_(desk); });
    const std::uint8_t code = desk.run();
    exit_program(desk.caller(), code);
}

int run_shell(platform::Machine& machine, const ShellOptions& options) {
    return machine.load(std::make_unique<Shell>(options)).exit_code;
}

}  // namespace tsrdesk::shell
