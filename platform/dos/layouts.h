// The records DOS keeps in memory where programs read them: the program segment prefix,
// the find-first DTA, the exec parameter block, the country information and the MZ header.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace tsrdesk::platform::dos_layout {

// --- Program segment prefix (256 bytes in front of every program) ---------------------------
inline constexpr std::uint16_t kPspParagraphs = 0x10;
inline constexpr Field<std::uint16_t> kPspInt20{0x00};      // CD 20
inline constexpr Field<std::uint16_t> kPspMemoryTop{0x02};  // first segment after the block
inline constexpr Field<std::uint32_t> kPspInt22{0x0A};      // terminate address
inline constexpr Field<std::uint32_t> kPspInt23{0x0E};      // Ctrl-Break handler
inline constexpr Field<std::uint32_t> kPspInt24{0x12};      // critical error handler
inline constexpr Field<std::uint16_t> kPspParent{0x16};     // PSP of the program that ran it
inline constexpr std::uint16_t kPspHandles = 0x18;          // 20 handle bytes, FFh closed
inline constexpr std::uint16_t kDefaultHandleCount = 20;
inline constexpr Field<std::uint16_t> kPspEnvironment{0x2C};
inline constexpr Field<std::uint32_t> kPspStack{0x2E};  // SS:SP at the last DOS call
inline constexpr Field<std::uint16_t> kPspHandleCount{0x32};
inline constexpr Field<std::uint32_t> kPspHandleTable{0x34};  // far pointer to the handles
inline constexpr Field<std::uint32_t> kPspPrevious{0x38};     // FFFF:FFFF
inline constexpr std::uint16_t kPspDispatcher = 0x50;         // CD 21 CB
inline constexpr std::uint16_t kPspFcb1 = 0x5C;
inline constexpr std::uint16_t kPspFcb2 = 0x6C;
inline constexpr std::uint16_t kPspFcbBytes = 16;
inline constexpr std::uint16_t kPspTail = 0x80;  // length byte, text, CR; the default DTA
inline constexpr std::uint16_t kPspTailBytes = 0x80;
inline constexpr std::uint8_t kClosedHandle = 0xFF;

// --- Disk transfer area of find first / find next (43 bytes) --------------------------------
// Bytes 00h-14h are DOS's own: where the search stands, so that find next goes on from there.
inline constexpr Field<std::uint8_t> kFindDrive{0x00};
inline constexpr std::uint16_t kFindPattern = 0x01;  // 11 bytes, the name in FCB form
inline constexpr Field<std::uint8_t> kFindAttributes{0x0C};
inline constexpr Field<std::uint16_t> kFindNextEntry{0x0D};
inline constexpr Field<std::uint16_t> kFindDirectory{0x0F};  // DOS's number of the folder
inline constexpr Field<std::uint16_t> kFindCheck{0x11};      // tells DOS's state from garbage
inline constexpr Field<std::uint8_t> kFoundAttribute{0x15};
inline constexpr Field<std::uint16_t> kFoundTime{0x16};
inline constexpr Field<std::uint16_t> kFoundDate{0x18};
inline constexpr Field<std::uint32_t> kFoundSize{0x1A};
inline constexpr std::uint16_t kFoundName = 0x1E;  // 13 bytes, "NAME.EXT" and NUL

// --- Exec parameter blocks (ES:BX of 4Bh) ---------------------------------------------------
inline constexpr Field<std::uint16_t> kExecEnvironment{0x00};  // 0: a copy of the parent's
inline constexpr Field<std::uint32_t> kExecTail{0x02};
inline constexpr Field<std::uint32_t> kExecFcb1{0x06};
inline constexpr Field<std::uint32_t> kExecFcb2{0x0A};
inline constexpr Field<std::uint16_t> kOverlaySegment{0x00};  // 4Bh AL=03h
inline constexpr Field<std::uint16_t> kOverlayRelocation{0x02};

// --- Country information (34 bytes, 38h) ----------------------------------------------------
inline constexpr std::uint16_t kCountryInfoBytes = 34;
inline constexpr Field<std::uint16_t> kCountryDateFormat{0x00};  // 0 = month-day-year
inline constexpr std::uint16_t kCountryCurrency = 0x02;          // 5 bytes ASCIZ
inline constexpr std::uint16_t kCountryThousands = 0x07;         // 2 bytes ASCIZ
inline constexpr std::uint16_t kCountryDecimal = 0x09;
inline constexpr std::uint16_t kCountryDateSeparator = 0x0B;
inline constexpr std::uint16_t kCountryTimeSeparator = 0x0D;
inline constexpr Field<std::uint8_t> kCountryCurrencyFormat{0x0F};
inline constexpr Field<std::uint8_t> kCountryCurrencyDigits{0x10};
inline constexpr Field<std::uint8_t> kCountryTimeFormat{0x11};  // 0 = 12 hours
inline constexpr Field<std::uint32_t> kCountryCaseMap{0x12};
inline constexpr std::uint16_t kCountryListSeparator = 0x16;

// --- MZ header ------------------------------------------------------------------------------
inline constexpr std::uint16_t kMzHeaderBytes = 0x1C;
inline constexpr Field<std::uint16_t> kMzSignature{0x00};  // "MZ" (or "ZM")
inline constexpr Field<std::uint16_t> kMzLastPageBytes{0x02};
inline constexpr Field<std::uint16_t> kMzPages{0x04};
inline constexpr Field<std::uint16_t> kMzRelocations{0x06};
inline constexpr Field<std::uint16_t> kMzHeaderParagraphs{0x08};
inline constexpr Field<std::uint16_t> kMzMinimumExtra{0x0A};
inline constexpr Field<std::uint16_t> kMzMaximumExtra{0x0C};
inline constexpr Field<std::uint16_t> kMzStackSegment{0x0E};
inline constexpr Field<std::uint16_t> kMzStackPointer{0x10};
inline constexpr Field<std::uint16_t> kMzEntryOffset{0x14};
inline constexpr Field<std::uint16_t> kMzCodeSegment{0x16};
inline constexpr Field<std::uint16_t> kMzRelocationTable{0x18};

}  // namespace tsrdesk::platform::dos_layout
