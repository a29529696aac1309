// A machine with sysserv installed, and a way to call interrupt 61h from outside.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/machine.h"
#include "sysserv/layout.h"
#include "sysserv/sysserv.h"

namespace tsrdesk::sysserv::testing {

using platform::FarPtr;
using platform::Machine;
using platform::MachineProfile;
using platform::Registers;

struct SysservMachine {
    explicit SysservMachine(MachineProfile profile = MachineProfile::at())
        : machine(std::move(profile)) {
        psp = machine.load(std::make_unique<SysServ>()).psp;
    }

    Registers call(const std::function<void(Registers&)>& setup) {
        Registers r = machine.caller_registers();
        setup(r);
        machine.interrupt(0x61, r);
        return r;
    }
    Registers call(std::uint16_t ax) {
        return call([ax](Registers& r) { r.ax = ax; });
    }
    [[nodiscard]] platform::SegmentView data() { return machine.segment(psp); }

    Machine machine;
    std::uint16_t psp = 0;
};

}  // namespace tsrdesk::sysserv::testing

namespace tsrdesk::platform {
inline void PrintTo(const Registers& r, std::ostream* os) {
    *os << to_string(r);
}
}  // namespace tsrdesk::platform
