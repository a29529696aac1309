// A realtime timer that is cancelled when the clock is set, armed for the zone's next change.
#include "apps/host_clock_watch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace tsrdesk::app {

namespace {

long offset_at(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    return local.tm_gmtoff;
}

}  // namespace

std::optional<std::time_t> next_offset_change(std::time_t after) {
    constexpr std::time_t kDay = 24 * 60 * 60;
    const long offset = offset_at(after);
    for (int day = 1; day <= 400; ++day) {
        std::time_t later = after + day * kDay;
        if (offset_at(later) == offset) continue;
        std::time_t earlier = later - kDay;  // the offset of `after` still
        while (later - earlier > 1) {
            const std::time_t middle = earlier + (later - earlier) / 2;
            (offset_at(middle) == offset ? earlier : later) = middle;
        }
        return later;
    }
    return std::nullopt;
}

HostClockWatch::HostClockWatch(std::chrono::seconds shift)
    : shift_(shift), timer_(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
    arm();
}

void HostClockWatch::arm() {
    if (timer_.get() < 0) return;
    constexpr std::time_t kYear = 366 * 24 * 60 * 60;
    // The clock itself, not time()'s coarse copy of it, which may still read the second
    // before the change the timer has just come for, and would arm it for that change again.
    timespec host{};
    ::clock_gettime(CLOCK_REALTIME, &host);
    const std::time_t now = host.tv_sec + shift_.count();
    itimerspec when{};
    when.it_value.tv_sec = next_offset_change(now).value_or(now + kYear) - shift_.count();
    // A clock that is set (and a host that resumes) cancels the timer, and that makes the
    // descriptor readable too.
    ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
}

void HostClockWatch::take() {
    std::uint64_t expiries = 0;
    [[maybe_unused]] const ssize_t n = ::read(timer_.get(), &expiries, sizeof expiries);
    arm();
}

}  // namespace tsrdesk::app
