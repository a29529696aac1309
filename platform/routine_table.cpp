// Lookup of native routines by address.
#include "platform/routine_table.h"

namespace tsrdesk::platform {

void RoutineTable::add(LinearAddress at, Routine routine) {
    routines_[at.value] = std::make_shared<const Routine>(std::move(routine));
}

void RoutineTable::remove_range(LinearAddress from, LinearAddress to) {
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->first >= from.value && it->first < to.value)
            it = routines_.erase(it);
        else
            ++it;
    }
}

std::shared_ptr<const Routine> RoutineTable::find(LinearAddress at) const {
    const auto it = routines_.find(at.value);
    return it == routines_.end() ? nullptr : it->second;
}

}  // namespace tsrdesk::platform
