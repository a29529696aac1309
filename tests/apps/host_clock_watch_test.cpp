// The next change of the host zone's offset, which the idle desk wakes for.
#include "apps/host_clock_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <filesystem>

namespace tsrdesk::app {
namespace {

TEST(NextOffsetChange, SummerTimeBothWaysAndAZoneWithoutIt) {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "the zone Europe/Berlin is not installed (apt-get install tzdata)";
    const struct {
        const char* zone;
        std::time_t after;
        std::optional<std::time_t> next;
    } cases[] = {
        {"Europe/Berlin", 1704067200, 1711846800},  // 2024-01-01 -> 03-31 01:00 UTC
        {"Europe/Berlin", 1711846800, 1729990800},  // at the change -> 10-27 01:00 UTC
        {"UTC", 1704067200, std::nullopt},
    };
    const char* before = std::getenv("TZ");
    const std::string kept = before ? before : "";
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(next_offset_change(c.after), c.next) << c.zone << " " << c.after;
    }
    if (before)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A desk clock two seconds before summer time begins: the watch wakes the desk once, at the
// change, and not again (armed for the same change again, it would wake it on and on).
TEST(HostClockWatch, WakesOnceAtTheChange) {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "the zone Europe/Berlin is not installed (apt-get install tzdata)";
    const char* before = std::getenv("TZ");
    const std::string kept = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::time_t change = 1711846800;  // 2024-03-31 01:00 UTC
    HostClockWatch watch(std::chrono::seconds(change - std::time(nullptr) - 2));
    ASSERT_GE(watch.fd(), 0) << "no timerfd here";
    pollfd ready{watch.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 5000), 1) << "no wakeup at the change";
    watch.take();
    EXPECT_EQ(::poll(&ready, 1, 1500), 0) << "woken again";
    if (before)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace tsrdesk::app
