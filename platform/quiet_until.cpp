// The moments at which an idle machine's clocks turn a minute.
#include "platform/quiet_until.h"

#include <algorithm>

#include "platform/bda.h"
#include "platform/machine.h"

namespace tsrdesk::platform {

namespace {

// The count as seconds of 65,536 PIT clocks a tick: its next minute.
std::uint32_t next_exact_minute(std::uint32_t ticks) {
    constexpr std::int64_t kMinuteClocks = 60 * kPitHz;
    const std::int64_t minute = std::int64_t{ticks} * 65536 / kMinuteClocks;
    const std::int64_t next = ((minute + 1) * kMinuteClocks + 65535) / 65536;
    return static_cast<std::uint32_t>(next);
}

// The count as hours of 100076h / 16 ticks and minutes of 4450h / 16, the last minute of an
// hour cut short by the next hour: its next minute.
std::uint32_t next_resident_minute(std::uint32_t ticks) {
    constexpr std::int64_t kHour = 0x100076, kMinute = 0x4450;
    const std::int64_t v = std::int64_t{ticks} * 16;
    const std::int64_t hour_start = v / kHour * kHour;
    const std::int64_t minute_start = hour_start + (v - hour_start) / kMinute * kMinute;
    const std::int64_t next = std::min(minute_start + kMinute, hour_start + kHour);
    return static_cast<std::uint32_t>((next + 15) / 16);
}

}  // namespace

std::uint32_t next_minute_tick(std::uint32_t ticks) {
    // A count at or past a day's (poked there) begins again at the next tick.
    if (ticks >= bda::kTicksPerDay) return ticks + 1;
    return std::min({next_exact_minute(ticks), next_resident_minute(ticks), bda::kTicksPerDay});
}

std::optional<PitClocks> quiet_until(const Machine& machine) {
    for (const std::uint8_t vector : {std::uint8_t{0x08}, std::uint8_t{0x1C}})
        if (!machine.has_routine(machine.vector(vector))) return std::nullopt;
    PitClocks until =
        std::min(machine.events().next_due_besides_recurring(), machine.rtc().next_minute_turn());
    const std::uint32_t ticks =
        machine.memory().read32(FarPtr{bda::kSegment, bda::kTickCount.offset});
    const std::uint32_t ticks_ahead = next_minute_tick(ticks) - ticks;
    const PitClocks tick_turn =
        machine.pit().next_tick_due() + machine.pit().tick_period() * (ticks_ahead - 1);
    return std::max(std::min(until, tick_turn), machine.now());
}

}  // namespace tsrdesk::platform
