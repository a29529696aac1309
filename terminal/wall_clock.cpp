// CLOCK_BOOTTIME: monotonic, and counting the time the system was suspended.
#include "terminal/wall_clock.h"

#include <time.h>

#include <algorithm>
#include <cstdint>

namespace tsrdesk::terminal {

namespace {

class HostWallClock final : public WallClock {
  public:
    WallTime now() override { return wall_now(); }
    int wait(std::span<pollfd> fds, WallTime timeout) override {
        const auto ns = std::clamp<std::int64_t>(timeout.count(), 0, 3'600'000'000'000);
        const timespec wait{static_cast<time_t>(ns / 1'000'000'000),
                            static_cast<long>(ns % 1'000'000'000)};
        return ppoll(fds.data(), fds.size(), &wait, nullptr);
    }
};

}  // namespace

WallTime wall_now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

WallClock& host_wall_clock() {
    static HostWallClock clock;
    return clock;
}

}  // namespace tsrdesk::terminal
