// The desk's own format on top of sysserv's block transfer (61h/30h): what one transfer
// carries (a note or an appointment) goes as a header block, then data blocks small enough to
// move a progress bar, each with its number; the receiver answers the header and, at the end,
// says what it did. A check over the whole parcel tells the receiver that everything arrived,
// whole and in order, before anything is stored.
//
//   header  00h "DESK"  04h 'H'  05h version 1  06h kind  07h 0
//           08h parcel length (word)  0Ah data blocks (word)  0Ch CRC-32 of the parcel (dword)
//   data    00h 'B'  01h block number from 0 (word)  03h up to 512 bytes of the parcel
//   reply   00h "DESK"  04h 'R'  05h version 1  06h outcome  07h reason length
//           08h CRC-32 of the parcel answered (dword)  0Ch the reason, code page 437
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desk/book/parsed.h"

namespace tsrdesk::shell {

enum class ParcelKind : std::uint8_t { Note = 1, Appointment = 2 };

inline constexpr std::size_t kChunkBytes = 512;
inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kDataPrefixBytes = 3;
inline constexpr std::size_t kReplyPrefixBytes = 12;
inline constexpr std::size_t kMaxReasonBytes = 200;
// No block of a desk is longer: a receiver's buffer holds this much.
inline constexpr std::size_t kLargestBlock = kDataPrefixBytes + kChunkBytes;
// The largest parcel: a note of 4,096 characters.
inline constexpr std::size_t kLargestParcel = 4096;
static_assert(kReplyPrefixBytes + kMaxReasonBytes <= kLargestBlock);

// The IEEE 802.3 CRC-32 (reflected, polynomial EDB88320h, starting and ending inverted).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

struct ParcelHeader {
    ParcelKind kind = ParcelKind::Note;
    std::uint16_t length = 0;
    std::uint16_t blocks = 0;
    std::uint32_t crc = 0;
};

// The header of `parcel` (1 to kLargestParcel bytes).
ParcelHeader header_for(ParcelKind kind, std::span<const std::uint8_t> parcel);
std::vector<std::uint8_t> encode_header(const ParcelHeader& header);
// The header in a block, or why the block is none a desk of this version takes.
book::Parsed<ParcelHeader> decode_header(std::span<const std::uint8_t> block);

// Data block `index` of `parcel`.
std::vector<std::uint8_t> encode_chunk(std::span<const std::uint8_t> parcel, std::uint16_t index);
// Adds the data of block `index` to `parcel`; the reason when the block is not that one.
std::optional<std::string> take_chunk(std::span<const std::uint8_t> block,
                                      const ParcelHeader& header, std::uint16_t index,
                                      std::vector<std::uint8_t>& parcel);

enum class ReplyOutcome : std::uint8_t {
    GoAhead = 0,   // the header is taken: the data may come
    Stored = 1,    // the parcel is in the note or the book
    Declined = 2,  // the person kept what they had
    Refused = 3,   // not taken, for the reason given
    Damaged = 4,   // the check over the whole parcel failed
};

struct ParcelReply {
    ReplyOutcome outcome = ReplyOutcome::GoAhead;
    std::uint32_t crc = 0;  // of the parcel it answers
    std::string reason;     // code page 437, at most kMaxReasonBytes (longer is cut)
};

std::vector<std::uint8_t> encode_reply(const ParcelReply& reply);
book::Parsed<ParcelReply> decode_reply(std::span<const std::uint8_t> block);

}  // namespace tsrdesk::shell
