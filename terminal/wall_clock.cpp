// CLOCK_BOOTTIME: monotonic, and counting the time the system was suspended.
#include "terminal/wall_clock.h"

#include <time.h>

namespace tsrdesk::terminal {

WallTime wall_now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace tsrdesk::terminal
