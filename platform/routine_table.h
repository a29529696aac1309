// Native routines registered at linear addresses of the simulated memory.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/far_ptr.h"
#include "platform/registers.h"

namespace tsrdesk::platform {

class Machine;

// A routine gets the machine and the register file of the code that reached it, and leaves
// its results in that register file.
using Routine = std::function<void(Machine&, Registers&)>;

class RoutineTable {
  public:
    void add(LinearAddress at, Routine routine);
    void remove(LinearAddress at) { routines_.erase(at.value); }
    // Removes every routine in [from, to), as when the memory holding them is freed.
    void remove_range(LinearAddress from, LinearAddress to);

    // The routine at `at`, kept alive for the caller even if it is removed while it runs.
    [[nodiscard]] std::shared_ptr<const Routine> find(LinearAddress at) const;
    [[nodiscard]] bool contains(LinearAddress at) const { return routines_.count(at.value) != 0; }

  private:
    std::unordered_map<std::uint32_t, std::shared_ptr<const Routine>> routines_;
};

}  // namespace tsrdesk::platform
