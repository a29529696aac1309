// Boots the desk's machine and loads the resident programs.
#include "apps/desk_machine.h"

#include <ctime>

#include "alarmpop/alarmpop.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::app {

platform::CalendarTime host_local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    platform::CalendarTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second (60) has no place on the PC's clock.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return t;
}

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
