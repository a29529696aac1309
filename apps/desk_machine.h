// A fresh PC for the desk: its clock set to a chosen moment, sysserv, uiserv and alarmpop
// resident, as a person finds it when the desk starts.
#pragma once

#include <memory>

#include "platform/calendar_time.h"
#include "platform/machine.h"

namespace tsrdesk::app {

// Boots an AT whose real-time clock starts at `clock` and loads the three resident programs in
// their order (sysserv, uiserv, alarmpop).
std::unique_ptr<platform::Machine> boot_desk_machine(const platform::CalendarTime& clock);

}  // namespace tsrdesk::app
