// Lookup of native routines by address, with a cache of recent lookups.
#include "platform/routine_table.h"

#include <algorithm>

namespace tsrdesk::platform {

static_assert(kMemorySize <= 0xFFFFFFFF, "kNoAddress is never a linear address");

RoutineTable::~RoutineTable() = default;

void RoutineTable::add(LinearAddress at, Routine routine, ReturnForm returns) {
    auto entry = std::make_unique<Entry>(std::move(routine), returns);
    auto& slot = routines_[at.value];
    if (slot) retired_.push_back(std::move(slot));
    slot = std::move(entry);
    forget(at.value);
}

void RoutineTable::remove(LinearAddress at) {
    const auto it = routines_.find(at.value);
    if (it == routines_.end()) return;
    retired_.push_back(std::move(it->second));
    routines_.erase(it);
    forget(at.value);
}

std::vector<std::uint32_t> RoutineTable::remove_range(LinearAddress from, LinearAddress to) {
    std::vector<std::uint32_t> removed;
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->first >= from.value && it->first < to.value) {
            removed.push_back(it->first);
            retired_.push_back(std::move(it->second));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    forget_all();
    return removed;
}

RoutineTable::Entry* RoutineTable::find_uncached(LinearAddress at, CacheLine& line) {
    const auto it = routines_.find(at.value);
    if (it == routines_.end()) return nullptr;
    line = CacheLine{at.value, it->second.get()};
    return line.entry;
}

RoutineTable::Entry* RoutineTable::find_vector_uncached(VectorLine& line,
                                                        std::uint32_t far_address) {
    const LinearAddress target{((far_address >> 16) << 4) + (far_address & 0xFFFF)};
    line = VectorLine{far_address, find(target)};
    return line.entry;
}

void RoutineTable::forget(std::uint32_t address) {
    CacheLine& line = cache_[cache_index(address)];
    if (line.address == address) line = CacheLine{kNoAddress, nullptr};
    // Vectors are few: every one forgets, whatever address it reached.
    vectors_.fill(VectorLine{0, nullptr});
}

void RoutineTable::forget_all() {
    cache_.fill(CacheLine{kNoAddress, nullptr});
    vectors_.fill(VectorLine{0, nullptr});
}

}  // namespace tsrdesk::platform
