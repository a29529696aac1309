// FieldBlock: an application's description of a field for uiserv's line editor (INT 60h
// function 01h), as it lies in simulated memory: byte-packed, words little-endian, far
// pointers offset first. The editor reads it; the applications that call it build it.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace tsrdesk::common::field_block {

using platform::Field;

inline constexpr Field<std::uint16_t> textOffset{0x00};
inline constexpr Field<std::uint16_t> textSegment{0x02};
inline constexpr Field<std::uint16_t> cursorIndex{0x04};
inline constexpr Field<std::uint16_t> maxLength{0x06};
inline constexpr Field<std::uint8_t> column{0x08};
inline constexpr Field<std::uint8_t> row{0x09};
inline constexpr Field<std::uint8_t> options{0x0A};
inline constexpr Field<std::uint16_t> initialKey{0x0B};
inline constexpr Field<std::uint16_t> frameTextsOffset{0x0D};
inline constexpr Field<std::uint16_t> frameTextsSegment{0x0F};
inline constexpr Field<std::uint16_t> endKeysOffset{0x11};
inline constexpr Field<std::uint16_t> endKeysSegment{0x13};
inline constexpr Field<std::uint16_t> keySourceOffset{0x15};
inline constexpr Field<std::uint16_t> keySourceSegment{0x17};
inline constexpr Field<std::uint8_t> width{0x19};
inline constexpr Field<std::uint8_t> frameStyle{0x1A};
inline constexpr Field<std::uint16_t> customFrameOffset{0x1B};
inline constexpr Field<std::uint16_t> customFrameSegment{0x1D};
inline constexpr Field<std::uint16_t> deleteHookOffset{0x1F};
inline constexpr Field<std::uint16_t> deleteHookSegment{0x21};
inline constexpr std::uint16_t kSize = 0x23;

inline constexpr std::uint8_t kReplaceOnFirstKey = 0x02;  // bit of `options`
inline constexpr std::uint8_t kNoFrame = 0xFF;            // `frameStyle` without a frame

}  // namespace tsrdesk::common::field_block
