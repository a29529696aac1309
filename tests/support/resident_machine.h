// The PC the tests of the resident programs and of the desk start from: an AT booted with
// sysserv, uiserv and alarmpop loaded in their order (or only the first of them a test needs),
// its clock where the test wants it, and a way to call a service from outside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "alarmpop/alarmpop.h"
#include "platform/calendar_time.h"
#include "platform/machine.h"
#include "support/registers_printer.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::support {

// Which programs are resident: each one needs those before it.
enum class Residents { Sysserv, SysservAndUiserv, All };

// An AT whose real-time clock reads `start` at boot.
inline platform::MachineProfile at_clock(const platform::CalendarTime& start) {
    platform::MachineProfile profile = platform::MachineProfile::at();
    profile.clock_start = start;
    return profile;
}

struct ResidentMachine {
    explicit ResidentMachine(Residents residents = Residents::All,
                             platform::MachineProfile profile = platform::MachineProfile::at())
        : machine(std::move(profile)) {
        sysserv_psp = machine.load(std::make_unique<sysserv::SysServ>()).psp;
        if (residents == Residents::Sysserv) return;
        uiserv_psp = machine.load(std::make_unique<uiserv::UiServ>()).psp;
        if (residents == Residents::SysservAndUiserv) return;
        alarmpop_psp = machine.load(std::make_unique<alarmpop::AlarmPop>()).psp;
    }

    // INT `vector` from outside the machine with the registers `setup` fills in; the registers
    // as the service left them.
    platform::Registers call(std::uint8_t vector,
                             const std::function<void(platform::Registers&)>& setup) {
        platform::Registers r = machine.caller_registers();
        setup(r);
        machine.interrupt(vector, r);
        return r;
    }
    platform::Registers call(std::uint8_t vector, std::uint16_t ax) {
        return call(vector, [ax](platform::Registers& r) { r.ax = ax; });
    }

    platform::Machine machine;
    // The machine's time once the BIOS had booted, before the programs loaded.
    platform::PitClocks booted = machine.now();
    // Where each program was loaded; 0 for one that is not resident.
    std::uint16_t sysserv_psp = 0, uiserv_psp = 0, alarmpop_psp = 0;
};

}  // namespace tsrdesk::support
