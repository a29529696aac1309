// The desk's transfer format: the check over a parcel, its blocks, and what a receiver refuses.
#include "desk/shell/transfer/transfer_format.h"

#include <gtest/gtest.h>

namespace tsrdesk::shell {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> parcel_of(std::size_t n) {
    std::vector<std::uint8_t> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return p;
}

TEST(TransferFormat, Crc32IsTheCommonOne) {
    EXPECT_EQ(crc32(bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
}

TEST(TransferFormat, AParcelGoesInNumberedBlocksAndComesTogetherAgain) {
    const auto parcel = parcel_of(1100);
    const ParcelHeader header = header_for(ParcelKind::Appointment, parcel);
    EXPECT_EQ(header.blocks, 3);
    const auto decoded = decode_header(encode_header(header));
    ASSERT_TRUE(decoded) << decoded.why();
    EXPECT_EQ(decoded->kind, ParcelKind::Appointment);
    EXPECT_EQ(decoded->length, 1100);
    EXPECT_EQ(decoded->crc, crc32(parcel));
    std::vector<std::uint8_t> got;
    for (std::uint16_t i = 0; i < header.blocks; ++i) {
        const auto block = encode_chunk(parcel, i);
        EXPECT_LE(block.size(), kLargestBlock);
        EXPECT_EQ(take_chunk(block, header, i, got), std::nullopt);
    }
    EXPECT_EQ(got, parcel);
}

TEST(TransferFormat, BlocksThatAreNotWhatBelongsThereAreRefusedWithTheReason) {
    const auto parcel = parcel_of(600);
    const ParcelHeader header = header_for(ParcelKind::Note, parcel);
    const auto good = encode_header(header);
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    const struct {
        std::vector<std::uint8_t> block;
        const char* why;
    } headers[] = {
        {bytes("HELLO, WORLD, HOW ARE YOU"), "does not begin with \"DESK\""},
        {changed(4, 'R'), "something else where the first block belonged"},
        {changed(5, 2), "speaks version 2 of the transfer"},
        {changed(6, 9), "a kind of thing (9)"},
        {changed(10, 1), "600 bytes in 1 blocks, not in 2"},
        {{good.begin(), good.end() - 1}, "the first block is 15 bytes long, not 16"},
        {encode_header({ParcelKind::Note, 0, 0, 0}), "announces 0 bytes"},
        {encode_header({ParcelKind::Note, 4097, 9, 0}), "announces 4097 bytes"},
    };
    for (const auto& c : headers) {
        const auto decoded = decode_header(c.block);
        ASSERT_FALSE(decoded) << c.why;
        EXPECT_NE(decoded.why().find(c.why), std::string::npos) << decoded.why();
    }

    std::vector<std::uint8_t> got;
    auto second = encode_chunk(parcel, 1);
    EXPECT_EQ(take_chunk(second, header, 0, got), "block 2 came where block 1 belonged");
    second.pop_back();
    EXPECT_EQ(take_chunk(second, header, 1, got), "block 2 holds 87 bytes, not 88");
    EXPECT_EQ(take_chunk(good, header, 0, got), "block 1 is not a data block");
    EXPECT_EQ(take_chunk(encode_chunk(parcel, 2), header, 2, got), "block 3 is one too many");
    EXPECT_TRUE(got.empty()) << "nothing of a refused block is kept";
}

TEST(TransferFormat, RepliesCarryTheOutcomeAndAReasonToShow) {
    const ParcelReply reply{ReplyOutcome::Refused, 0x12345678u, "no room\x07 here"};
    const auto decoded = decode_reply(encode_reply(reply));
    ASSERT_TRUE(decoded) << decoded.why();
    EXPECT_EQ(decoded->outcome, ReplyOutcome::Refused);
    EXPECT_EQ(decoded->crc, 0x12345678u);
    EXPECT_EQ(decoded->reason, "no room  here") << "control bytes are not shown as such";

    const auto long_one =
        decode_reply(encode_reply({ReplyOutcome::Refused, 0, std::string(300, 'x')}));
    ASSERT_TRUE(long_one);
    EXPECT_EQ(long_one->reason.size(), kMaxReasonBytes);

    auto bad = encode_reply({ReplyOutcome::Stored, 0, "ok"});
    bad[6] = 7;
    EXPECT_FALSE(decode_reply(bad));
    bad = encode_reply({ReplyOutcome::Stored, 0, "ok"});
    bad.pop_back();
    EXPECT_FALSE(decode_reply(bad));
}

}  // namespace
}  // namespace tsrdesk::shell
