// Where uiserv keeps UiData, its texts, frame sets, dispatch table and entry points in its own
// segment. Offsets count from the program segment (the image starts at 0100h).
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/resident.h"

namespace tsrdesk::uiserv::layout {

using platform::Field;

// --- UiData, in its order ---
inline constexpr Field<std::uint8_t> hotLetter{0x103};
inline constexpr Field<std::uint16_t> hotResume{0x104};
inline constexpr Field<std::uint8_t> hotRepeat{0x106};
inline constexpr Field<std::uint16_t> menuFrameOffset{0x107};
inline constexpr Field<std::uint16_t> menuBottomRight{0x109};
inline constexpr Field<std::uint16_t> menuTopLeft{0x10B};
inline constexpr Field<std::uint8_t> lastItem{0x10D};
inline constexpr Field<std::uint8_t> lastVisibleRow{0x10E};
inline constexpr Field<std::uint16_t> firstItemPos{0x10F};
inline constexpr Field<std::uint8_t> currentRow{0x111};
inline constexpr Field<std::uint8_t> menuMode{0x112};
inline constexpr Field<std::uint8_t> firstVisible{0x113};
inline constexpr Field<std::uint8_t> currentItem{0x114};
inline constexpr Field<std::uint16_t> secondListSegment{0x115};
inline constexpr std::uint16_t kBoxScratch = 0x117;  // 6 bytes
inline constexpr Field<std::uint16_t> itemListOffset{0x11D};
inline constexpr Field<std::uint16_t> saveTopLeft{0x11F};
inline constexpr Field<std::uint16_t> saveBottomRight{0x121};
inline constexpr std::uint16_t kSaveArea = 0x123;  // 640 bytes
inline constexpr std::uint16_t kSaveAreaBytes = 640;
inline constexpr std::uint16_t kAnswerBuffer = 0x3A3;  // 2 bytes
inline constexpr Field<std::uint8_t> lastKey{0x3A5};
inline constexpr Field<std::uint8_t> editorFlags{0x3A6};
inline constexpr Field<std::uint8_t> pageUpRepeat{0x3A7};
inline constexpr Field<std::uint8_t> pageDownRepeat{0x3A8};
inline constexpr Field<std::uint8_t> pageSize{0x3A9};
inline constexpr Field<std::uint16_t> displaySegment{0x3AA};
inline constexpr Field<std::uint8_t> callbackId{0x3AC};
inline constexpr Field<std::uint16_t> callbackSegment{0x3AD};
inline constexpr Field<std::uint16_t> callbackOffset{0x3AF};
inline constexpr Field<std::uint16_t> callbackReturn{0x3B1};
inline constexpr std::uint16_t kUiDataEnd = 0x3B3;

static_assert(kSaveArea + kSaveAreaBytes == kAnswerBuffer);

// --- Texts and tables ---
inline constexpr std::uint16_t kVersionText = 0x3B4;  // "1.020" and a zero byte
inline constexpr std::uint16_t kSingleFrame = 0x3BA;  // FrameChars, 6 bytes
inline constexpr std::uint16_t kDoubleFrame = 0x3C0;  // the dispatch table follows

// --- Code ---
inline constexpr std::uint16_t kHandlerSignature = 0x3FA;  // "ZEM II"
inline constexpr std::uint16_t kInt60Entry = 0x400;
// INT 60h: functions 00h-14h through 21 words at 3C6h; the functions without an action share
// the routine at 404h that does nothing; function n's own routine starts at 410h + 4 n. SI, DI
// and BP come back as the caller passed them.
inline constexpr platform::resident::Dispatcher kDispatch{
    .entry = kInt60Entry,
    .table = 0x3C6,
    .functions = 0x15,
    .no_service = 0x404,
    .services = 0x410,
    .kept = platform::resident::kKeepSi | platform::resident::kKeepDi | platform::resident::kKeepBp,
};
// PromptInput's routines for the line editor: the BIOS keyboard as key source, and a deletion
// hook that only returns.
inline constexpr std::uint16_t kPromptKeySourceEntry = 0x468;
inline constexpr std::uint16_t kPromptDeleteHookEntry = 0x46C;
// What PromptInput's box covers while it asks: 3 rows of up to 80 cells with attributes.
inline constexpr std::uint16_t kPromptSaveArea = 0x470;
inline constexpr std::uint16_t kPromptSaveBytes = 3 * 80 * 2;
// The question AskYesNo asks when the caller gives none: "Quit", then the prompt.
inline constexpr std::uint16_t kBuiltInQuestion = kPromptSaveArea + kPromptSaveBytes;
inline constexpr char kBuiltInQuestionText[] = "Quit\0Are you sure (Y/N)? ";  // and its zero byte
inline constexpr std::uint16_t kImageEnd = kBuiltInQuestion + sizeof(kBuiltInQuestionText);
inline constexpr std::uint16_t kResidentParagraphs = (kImageEnd + 15) / 16;

static_assert(kDoubleFrame + 6 == kDispatch.table);
static_assert(kDispatch.table_end() <= kHandlerSignature);
static_assert(kHandlerSignature + platform::resident::kSignatureBytes == kInt60Entry);
static_assert(kDispatch.service_entry(kDispatch.functions) <= kPromptKeySourceEntry);
static_assert(sizeof(kBuiltInQuestionText) == 26);

}  // namespace tsrdesk::uiserv::layout
