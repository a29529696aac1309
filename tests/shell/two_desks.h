// Two desks on one timeline, their printer ports joined by the transfer cable: each driven by
// its own steps of scripted keys, as in a single desk's tests.
#pragma once

#include <utility>

#include "desk_fixture.h"
#include "platform/parallel_port.h"
#include "platform/shared_timeline.h"
#include "support/file_bytes.h"

namespace tsrdesk::shell::testing {

struct TwoDesks {
    // Runs both desks until each has quit; their exit codes.
    std::pair<int, int> run() {
        int a = -1, b = -1;
        platform::run_together(
            left.machine, [&] { a = left.run(); }, right.machine, [&] { b = right.run(); });
        return {a, b};
    }

    DeskMachine left, right;
    platform::ParallelCable cable{left.machine.parallel_ports()[0],
                                  right.machine.parallel_ports()[0]};
};

using support::write_file;

}  // namespace tsrdesk::shell::testing
