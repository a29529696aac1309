// Where the machine keeps its own things in the first megabyte.
#pragma once

#include <cstdint>

namespace tsrdesk::platform::memory_map {

// 0000:0000 interrupt vectors, 0040:0000 BIOS data area.
inline constexpr std::uint16_t kDosSegment = 0x0060;          // DOS's own routines
inline constexpr std::uint16_t kHostRoutineSegment = 0x0080;  // routines of outside callers
inline constexpr std::uint16_t kHostRoutineSlots = 0x1000;    // one byte each
inline constexpr std::uint16_t kCallerStackSegment = 0x0180;  // stack of outside callers
inline constexpr std::uint16_t kCallerStackTop = 0x0800;
inline constexpr std::uint16_t kFirstMemoryBlock = 0x0200;  // first DOS memory block header
inline constexpr std::uint16_t kMemoryTop = 0xA000;         // 640 KiB
inline constexpr std::uint16_t kBiosSegment = 0xF000;

static_assert(kHostRoutineSegment * 16 + kHostRoutineSlots <= kCallerStackSegment * 16);
static_assert(kCallerStackSegment * 16 + kCallerStackTop <= kFirstMemoryBlock * 16);

}  // namespace tsrdesk::platform::memory_map
