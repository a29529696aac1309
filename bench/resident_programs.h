// The resident programs of a person's PC, for the benchmarks that measure the machine as the
// desk finds it.
#pragma once

#include <memory>

#include "alarmpop/alarmpop.h"
#include "platform/machine.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::bench {

// sysserv, uiserv and alarmpop made resident in their order (each needs those before it).
inline void load_resident_programs(platform::Machine& machine) {
    machine.load(std::make_unique<sysserv::SysServ>());
    machine.load(std::make_unique<uiserv::UiServ>());
    machine.load(std::make_unique<alarmpop::AlarmPop>());
}

}  // namespace tsrdesk::bench
