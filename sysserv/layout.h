// Where sysserv keeps its variables, tables and entry points in its own segment, and the
// layout of the SystemDataBlock it hands out. Offsets count from the program segment (the
// image starts at 0100h).
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/resident.h"

namespace tsrdesk::sysserv::layout {

using platform::Field;

// --- SettingsBlock, in its order ---
inline constexpr Field<std::uint8_t> optionFlags{0x103};
inline constexpr std::uint8_t kFlag1E = 0x04;
inline constexpr std::uint8_t kFlag1FLow = 0x10;   // DL of function 1Fh
inline constexpr std::uint8_t kFlag1FHigh = 0x08;  // DH of function 1Fh
inline constexpr std::uint8_t kFlag20 = 0x20;
inline constexpr Field<std::uint8_t> deviceFlags{0x104};
inline constexpr std::uint8_t kCursorHidden = 0x04;
inline constexpr std::uint8_t kCursorAlternative = 0x08;
inline constexpr std::uint8_t kAllSoundsOff = 0x10;
inline constexpr std::uint8_t kClickOff = 0x20;
inline constexpr std::uint8_t kBeepOff = 0x40;
inline constexpr std::uint8_t kAlarmOff = 0x80;
inline constexpr Field<std::uint8_t> setting0E{0x105};
inline constexpr Field<std::uint8_t> setting23Low{0x106};
inline constexpr Field<std::uint8_t> setting23High{0x107};
inline constexpr Field<std::uint16_t> setting18{0x108};
inline constexpr Field<std::uint8_t> language{0x109};  // the high byte of setting18
inline constexpr Field<std::uint8_t> setting28{0x10A};
inline constexpr std::uint16_t kIndicatorLetters = 0x10B;  // 11 bytes "NUMCAPSCINS"
inline constexpr Field<std::uint16_t> videoSegment{0x116};
inline constexpr Field<std::uint16_t> oldTimerSegment{0x118};
inline constexpr Field<std::uint16_t> oldTimerOffset{0x11A};
inline constexpr Field<std::uint8_t> screenColumns{0x11C};
inline constexpr Field<std::uint8_t> screenRows{0x11D};
inline constexpr Field<std::uint8_t> originColumn{0x11E};
inline constexpr Field<std::uint8_t> originRow{0x11F};
inline constexpr Field<std::uint8_t> statusColumn{0x120};
inline constexpr Field<std::uint8_t> statusRow{0x121};
// 4 rows of {screen offset from the anchor cell, offset of the identifying letter, name cells}
inline constexpr std::uint16_t kIndicatorTable = 0x122;
inline constexpr std::uint16_t kIndicatorRowBytes = 6;
inline constexpr std::uint16_t kSettingsEnd = 0x13A;

// --- Status-line variables ---
inline constexpr Field<std::uint8_t> statusEnabled{0x13A};
inline constexpr Field<std::uint8_t> lastShiftState{0x13B};
inline constexpr Field<std::uint8_t> changedShiftBits{0x13C};
inline constexpr Field<std::uint8_t> redrawFlags{0x13D};
inline constexpr Field<std::uint8_t> shownDayOfWeek{0x13E};
inline constexpr Field<std::uint8_t> shownDay{0x13F};
inline constexpr Field<std::uint8_t> shownMonth{0x140};
inline constexpr Field<std::uint16_t> shownYear{0x141};
inline constexpr Field<std::uint8_t> shownHour{0x143};
inline constexpr Field<std::uint8_t> shownMinute{0x144};

// --- Printer-port transfer: the one time-out deadline shared by all waits ---
inline constexpr Field<std::uint32_t> transferDeadline{0x146};

// --- Texts and tables ---
inline constexpr std::uint16_t kVersionText = 0x150;  // "1.020" and a zero byte
// Per language: day names (7 x 3), month names (12 x 3), indicator names (3 + 3 + 2 + 3).
inline constexpr std::uint16_t kLanguageTables = 0x160;
inline constexpr std::uint16_t kDayNamesBytes = 21;
inline constexpr std::uint16_t kMonthNamesBytes = 36;
inline constexpr std::uint16_t kIndicatorNamesBytes = 11;
inline constexpr std::uint16_t kLanguageTableBytes =
    kDayNamesBytes + kMonthNamesBytes + kIndicatorNamesBytes;
inline constexpr int kLanguages = 3;

// --- Code ---
inline constexpr std::uint16_t kHandlerSignature = 0x2B0;  // "ZEM DS"
inline constexpr std::uint16_t kInt61Entry = 0x2B6;
inline constexpr std::uint16_t kTimerHookEntry = 0x2C0;
// INT 61h: functions 00h-34h through 53 words at 240h; the functions without a service share
// the routine at 2D0h that does nothing; function n's own routine starts at 300h + 4 n. BP
// comes back as the caller passed it.
inline constexpr platform::resident::Dispatcher kDispatch{
    .entry = kInt61Entry,
    .table = 0x240,
    .functions = 0x35,
    .no_service = 0x2D0,
    .services = 0x300,
    .kept = platform::resident::kKeepBp,
};
inline constexpr std::uint16_t kImageEnd = 0x400;
// The timer handler that the hook replaced, to chain to.
inline constexpr platform::resident::SavedVector kOldTimer{oldTimerSegment, oldTimerOffset};

static_assert(kLanguageTables + kLanguages * kLanguageTableBytes <= kDispatch.table);
static_assert(kDispatch.table_end() <= kHandlerSignature);
static_assert(kHandlerSignature + platform::resident::kSignatureBytes == kInt61Entry);
static_assert(kDispatch.service_entry(kDispatch.functions) <= kImageEnd);

// --- SystemDataBlock: its own segment on the next paragraph after the image ---
inline constexpr std::uint16_t kSystemDataParagraph = (kImageEnd + 15) / 16;
inline constexpr std::uint16_t kSystemDataBytes = 0x120;
inline constexpr std::uint16_t kResidentParagraphs =
    kSystemDataParagraph + (kSystemDataBytes + 15) / 16;
// 10Dh: the segment of the AlarmListBlock, which the application leaves there
// (common/alarm_list_layout.h); sysserv only hands the block out.
inline constexpr std::uint16_t kSystemDataMark = 0x10F;  // "WDEACSZ"
inline constexpr Field<std::uint16_t> systemDataWord116{0x116};
inline constexpr Field<std::uint16_t> systemDataWord118{0x118};

}  // namespace tsrdesk::sysserv::layout
