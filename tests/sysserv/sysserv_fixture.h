// A machine with sysserv installed, and a way to call interrupt 61h from outside.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "support/resident_machine.h"
#include "sysserv/layout.h"

namespace tsrdesk::sysserv::testing {

using platform::FarPtr;
using platform::Machine;
using platform::MachineProfile;
using platform::Registers;

struct SysservMachine : support::ResidentMachine {
    explicit SysservMachine(MachineProfile profile = MachineProfile::at())
        : ResidentMachine(support::Residents::Sysserv, std::move(profile)) {}

    using ResidentMachine::call;
    Registers call(const std::function<void(Registers&)>& setup) { return call(0x61, setup); }
    Registers call(std::uint16_t ax) { return call(0x61, ax); }
    [[nodiscard]] platform::SegmentView data() { return machine.segment(psp); }

    std::uint16_t psp = sysserv_psp;
};

}  // namespace tsrdesk::sysserv::testing
