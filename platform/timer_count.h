// What a count loaded into a channel of the interval timer stands for: the channel counts down
// from it once per PIT clock and starts again, so its output repeats every `count` clocks, and
// a count of 0 means 65536 (the 16-bit counter passes 0 only after 65536 steps).
#pragma once

#include <cstdint>

#include "platform/virtual_time.h"

namespace tsrdesk::platform {

// How long one round of the channel takes: for channel 0 the timer tick, for channel 2 one
// period of the speaker's square wave.
constexpr PitClocks timer_period(std::uint16_t count) {
    return PitClocks{count == 0 ? 65536 : count};
}

// The frequency of the square wave that channel 2 makes with the count `divisor`.
constexpr double tone_frequency_hz(std::uint16_t divisor) {
    return static_cast<double>(kPitHz) / static_cast<double>(timer_period(divisor).count());
}

static_assert(timer_period(0) == kTickLength);

}  // namespace tsrdesk::platform
