// alarmpop's own image, with the AlarmListBlock layout it shares with the application.
#pragma once

#include <cstdint>

#include "common/alarm_list_layout.h"
#include "platform/memory.h"

namespace tsrdesk::alarmpop::layout {

using platform::Field;

// The shared block layout, under the names alarmpop's code uses.
using namespace common::alarm_list;

// --- alarmpop's image ---
inline constexpr std::uint16_t kInt4AEntry = 0x110;
inline constexpr std::uint16_t kImageEnd = 0x120;
inline constexpr std::uint16_t kResidentParagraphs = (kImageEnd + 15) / 16;

}  // namespace tsrdesk::alarmpop::layout
