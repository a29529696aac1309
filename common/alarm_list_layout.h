// The AlarmListBlock that the appointment application owns and alarmpop works on, its
// AlarmEntry records, and the SystemDataBlock word that points at it: shared by both sides.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace tsrdesk::common::alarm_list {

using platform::Field;

// --- AlarmListBlock, offsets from the start of its segment ---
inline constexpr std::uint16_t kSaveBuffer = 0x00;  // 3 rows of 40 characters
inline constexpr std::uint16_t kLabelText = 0x78;   // NUL-terminated, within 78h-9Fh
inline constexpr std::uint16_t kLabelBytes = 40;
inline constexpr Field<std::uint16_t> resumeStackSegment{0xA0};
inline constexpr Field<std::uint16_t> resumeStackPointer{0xA2};
inline constexpr Field<std::uint16_t> resumeFramePointer{0xA4};
inline constexpr Field<std::uint8_t> popupDepth{0xA6};
inline constexpr Field<std::uint8_t> savedCursorRow{0xA7};
inline constexpr Field<std::uint8_t> savedCursorColumn{0xA8};
inline constexpr Field<std::uint16_t> savedCursorState{0xA9};
inline constexpr Field<std::uint8_t> alarmCount{0xAB};
inline constexpr std::uint16_t kMessageBuffer = 0xAC;  // 80 bytes
inline constexpr std::uint16_t kMessageBytes = 80;
inline constexpr std::uint16_t kAlarmOrder = 0xFC;  // alarmCount words
constexpr Field<std::uint16_t> alarm_order(int position) {
    return {static_cast<std::uint16_t>(kAlarmOrder + 2 * position)};
}

// --- AlarmEntry, offsets from the entry ---
inline constexpr std::uint16_t kDay = 0, kMonth = 1, kYear = 2, kHour = 3, kMinute = 4, kRepeat = 5,
                               kAlarmText = 6;

// --- SystemDataBlock: where the application leaves the block's segment ---
inline constexpr Field<std::uint16_t> alarmListSegment{0x10D};

}  // namespace tsrdesk::common::alarm_list
