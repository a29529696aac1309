// The next change of the host zone's offset, which the idle desk wakes for.
#include "apps/host_clock_watch.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tsrdesk::app
