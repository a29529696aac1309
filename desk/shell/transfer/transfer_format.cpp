// Building and checking the blocks of a transfer between desks.
#include "desk/shell/transfer/transfer_format.h"

#include <algorithm>

namespace tsrdesk::shell {

namespace {

constexpr std::string_view kMark = "DESK";
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kHeaderType = 'H', kDataType = 'B', kReplyType = 'R';

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return get16(b, at) | static_cast<std::uint32_t>(get16(b, at + 2)) << 16;
}

std::vector<std::uint8_t> marked(std::uint8_t type) {
    std::vector<std::uint8_t> out(kMark.begin(), kMark.end());
    out.push_back(type);
    out.push_back(kVersion);
    return out;
}

// Why a block that should begin with the mark, `type` and the version does not.
std::optional<std::string> mark_refusal(std::span<const std::uint8_t> block, std::uint8_t type,
                                        std::size_t at_least, std::string_view what) {
    if (block.size() < 6 || !std::equal(kMark.begin(), kMark.end(), block.begin()))
        return "what came is not a desk's transfer (its block does not begin with \"DESK\")";
    if (block[4] != type)
        return "a desk sent something else where " + std::string(what) + " belonged";
    if (block[5] != kVersion)
        return "the other desk speaks version " + std::to_string(block[5]) +
               " of the transfer; this desk speaks version 1";
    if (block.size() < at_least)
        return std::string(what) + " is " + std::to_string(block.size()) + " bytes long, not " +
               std::to_string(at_least);
    return std::nullopt;
}

std::uint16_t chunks_for(std::size_t length) {
    return static_cast<std::uint16_t>((length + kChunkBytes - 1) / kChunkBytes);
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

ParcelHeader header_for(ParcelKind kind, std::span<const std::uint8_t> parcel) {
    return {kind, static_cast<std::uint16_t>(parcel.size()), chunks_for(parcel.size()),
            crc32(parcel)};
}

std::vector<std::uint8_t> encode_header(const ParcelHeader& header) {
    std::vector<std::uint8_t> out = marked(kHeaderType);
    out.push_back(static_cast<std::uint8_t>(header.kind));
    out.push_back(0);
    put16(out, header.length);
    put16(out, header.blocks);
    put32(out, header.crc);
    return out;
}

book::Parsed<ParcelHeader> decode_header(std::span<const std::uint8_t> block) {
    using Refused = book::Parsed<ParcelHeader>;
    if (const auto why = mark_refusal(block, kHeaderType, kHeaderBytes, "the first block"))
        return Refused::refused(*why);
    ParcelHeader h;
    const std::uint8_t kind = block[6];
    if (kind != static_cast<std::uint8_t>(ParcelKind::Note) &&
        kind != static_cast<std::uint8_t>(ParcelKind::Appointment))
        return Refused::refused("the other desk sends a kind of thing (" + std::to_string(kind) +
                                ") that this desk does not know");
    h.kind = static_cast<ParcelKind>(kind);
    h.length = get16(block, 8);
    h.blocks = get16(block, 10);
    h.crc = get32(block, 12);
    if (h.length == 0 || h.length > kLargestParcel)
        return Refused::refused("the other desk announces " + std::to_string(h.length) +
                                " bytes; a desk takes 1 to " + std::to_string(kLargestParcel));
    if (h.blocks != chunks_for(h.length))
        return Refused::refused("the other desk announces " + std::to_string(h.length) +
                                " bytes in " + std::to_string(h.blocks) + " blocks, not in " +
                                std::to_string(chunks_for(h.length)));
    return h;
}

std::vector<std::uint8_t> encode_chunk(std::span<const std::uint8_t> parcel, std::uint16_t index) {
    const std::size_t from = std::size_t{index} * kChunkBytes;
    const std::size_t to = std::min(parcel.size(), from + kChunkBytes);
    std::vector<std::uint8_t> out{kDataType};
    put16(out, index);
    if (from < to) out.insert(out.end(), parcel.begin() + from, parcel.begin() + to);
    return out;
}

std::optional<std::string> take_chunk(std::span<const std::uint8_t> block,
                                      const ParcelHeader& header, std::uint16_t index,
                                      std::vector<std::uint8_t>& parcel) {
    const std::size_t from = std::size_t{index} * kChunkBytes;
    if (from >= header.length) return "block " + std::to_string(index + 1) + " is one too many";
    const std::size_t expected = std::min<std::size_t>(kChunkBytes, header.length - from);
    if (block.size() < kDataPrefixBytes || block[0] != kDataType)
        return "block " + std::to_string(index + 1) + " is not a data block";
    const std::uint16_t number = get16(block, 1);
    if (number != index)
        return "block " + std::to_string(number + 1) + " came where block " +
               std::to_string(index + 1) + " belonged";
    if (block.size() - kDataPrefixBytes != expected)
        return "block " + std::to_string(index + 1) + " holds " +
               std::to_string(block.size() - kDataPrefixBytes) + " bytes, not " +
               std::to_string(expected);
    parcel.insert(parcel.end(), block.begin() + kDataPrefixBytes, block.end());
    return std::nullopt;
}

std::vector<std::uint8_t> encode_reply(const ParcelReply& reply) {
    std::vector<std::uint8_t> out = marked(kReplyType);
    const std::string_view reason =
        std::string_view(reply.reason).substr(0, std::min(reply.reason.size(), kMaxReasonBytes));
    out.push_back(static_cast<std::uint8_t>(reply.outcome));
    out.push_back(static_cast<std::uint8_t>(reason.size()));
    put32(out, reply.crc);
    out.insert(out.end(), reason.begin(), reason.end());
    return out;
}

book::Parsed<ParcelReply> decode_reply(std::span<const std::uint8_t> block) {
    using Refused = book::Parsed<ParcelReply>;
    if (const auto why = mark_refusal(block, kReplyType, kReplyPrefixBytes, "the answer"))
        return Refused::refused(*why);
    ParcelReply r;
    const std::uint8_t outcome = block[6];
    if (outcome > static_cast<std::uint8_t>(ReplyOutcome::Damaged))
        return Refused::refused("the other desk answered with an outcome (" +
                                std::to_string(outcome) + ") that this desk does not know");
    r.outcome = static_cast<ReplyOutcome>(outcome);
    r.crc = get32(block, 8);
    const std::size_t reason_length = block[7];
    if (block.size() != kReplyPrefixBytes + reason_length)
        return Refused::refused("the other desk's answer is " + std::to_string(block.size()) +
                                " bytes long, not " +
                                std::to_string(kReplyPrefixBytes + reason_length));
    r.reason.assign(block.begin() + kReplyPrefixBytes, block.end());
    // A reason is text to show: bytes the screen cannot show plainly become blanks.
    std::replace_if(
        r.reason.begin(), r.reason.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return r;
}

}  // namespace tsrdesk::shell
