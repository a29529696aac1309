// Virtual time: a duration counted in input clocks of the programmable interval timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tsrdesk::platform {

inline constexpr std::int64_t kPitHz = 1'193'182;

using PitClocks = std::chrono::duration<std::int64_t, std::ratio<1, kPitHz>>;

// The timer interrupt fires every 65,536 PIT clocks, about 18.2 times a second.
inline constexpr PitClocks kTickLength{65'536};

// Rounds to the nearest PIT clock, for converting human units.
template <typename Rep, typename Period>
constexpr PitClocks to_pit_clocks(std::chrono::duration<Rep, Period> d) {
    return std::chrono::round<PitClocks>(std::chrono::duration<double, Period>(d));
}

// "83.456 s" for diagnostics.
std::string describe_time(PitClocks t);

}  // namespace tsrdesk::platform
