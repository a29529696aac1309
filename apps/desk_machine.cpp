// Boots the desk's machine and loads the resident programs.
#include "apps/desk_machine.h"

#include "alarmpop/alarmpop.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::app {

std::unique_ptr<platform::Machine> boot_desk_machine(const platform::CalendarTime& clock) {
    platform::MachineProfile profile = platform::MachineProfile::at();
    profile.clock_start = clock;
    // A person's keys and pastes reach the PC as soon as its buffer takes them.
    profile.typing_interval = platform::to_pit_clocks(std::chrono::milliseconds(2));
    auto machine = std::make_unique<platform::Machine>(std::move(profile));
    machine->load(std::make_unique<sysserv::SysServ>());
    machine->load(std::make_unique<uiserv::UiServ>());
    machine->load(std::make_unique<alarmpop::AlarmPop>());
    return machine;
}

}  // namespace tsrdesk::app
