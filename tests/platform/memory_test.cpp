// Memory addressing: linear wrap at 1 MiB, offset wrap inside a segment, typed fields, and the
// block operations that must give what byte-by-byte access gives.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace tsrdesk::platform {
namespace {

TEST(Memory, LinearAddressesWrapAtOneMegabyte) {
    struct Case {
        FarPtr ptr;
        std::uint32_t linear;
    };
    const Case cases[] = {
        {{0x0000, 0x0000}, 0x00000}, {{0x0040, 0x0017}, 0x00417}, {{0xB800, 0x0000}, 0xB8000},
        {{0xF000, 0xFFFE}, 0xFFFFE}, {{0xFFFF, 0x000F}, 0xFFFFF}, {{0xFFFF, 0x0010}, 0x00000},
        {{0xFFFF, 0xFFFF}, 0x0FFEF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ptr.linear().value, c.linear) << to_string(c.ptr);
}

TEST(Memory, WordsWrapInsideTheirSegment) {
    Memory mem;
    mem.write16(FarPtr{0x2000, 0xFFFF}, 0xBEEF);
    EXPECT_EQ(mem.read8(FarPtr{0x2000, 0xFFFF}), 0xEF);
    EXPECT_EQ(mem.read8(FarPtr{0x2000, 0x0000}), 0xBE);
    EXPECT_EQ(mem.read8(FarPtr{0x3000, 0x0000}), 0x00) << "must not spill into the next segment";
    mem.write32(FarPtr{0xFFFF, 0xFFFE}, 0x11223344);
    EXPECT_EQ(mem.read32(FarPtr{0xFFFF, 0xFFFE}), 0x11223344u);
}

TEST(Memory, StringsStopAtNulOrLimitAndWrap) {
    Memory mem;
    mem.write_string(FarPtr{0x1000, 0xFFFD}, "abcdef");
    EXPECT_EQ(mem.read_string(FarPtr{0x1000, 0xFFFD}), "abcdef");
    EXPECT_EQ(mem.read_string(FarPtr{0x1000, 0xFFFD}, 3), "abc");
    EXPECT_EQ(mem.read8(FarPtr{0x1000, 0x0003}), 0) << "NUL after the wrapped string";
}

TEST(Memory, FieldsReadAndWriteTheirWidth) {
    Memory mem;
    SegmentView view(mem, 0x0040);
    view.set(Field<std::uint32_t>{0x6C}, 0x00123456u);
    view.set(Field<std::uint8_t>{0x70}, std::uint8_t{1});
    EXPECT_EQ(view.get(Field<std::uint16_t>{0x6C}), 0x3456);
    EXPECT_EQ(view.get(Field<std::uint8_t>{0x6E}), 0x12);
    EXPECT_EQ(mem.read8(LinearAddress{0x470}), 1);
}

// The block operations take their short way where nothing wraps and go byte by byte where
// it does; at every kind of place they must give what the byte-by-byte definition gives.
struct Place {
    FarPtr at;
    const char* what;
};
constexpr Place kPlaces[] = {
    {{0x1000, 0x0100}, "in one piece"},
    {{0x1000, 0xFFF5}, "across the segment's end"},
    {{0xFFFF, 0x0008}, "across 1 MiB"},
    {{0x0000, 0x0003}, "near the start of memory"},
};

// Random bytes around `p` (both directions, wrapping as addresses do).
void fill_around(Memory& mem, FarPtr p, std::mt19937& rng, bool letters) {
    for (int i = -40; i < 40; ++i) {
        const auto byte = static_cast<std::uint8_t>(rng());
        mem.write8(p.plus(i),
                   letters && rng() % 8 != 0 ? static_cast<std::uint8_t>('a' + byte % 26) : byte);
    }
}

std::size_t count_by_bytes(const Memory& mem, FarPtr at, std::size_t limit, bool backwards,
                           const std::function<bool(std::uint8_t)>& keep) {
    std::size_t n = 0;
    while (n < limit &&
           keep(mem.read8(at.plus(backwards ? -1 - static_cast<int>(n) : static_cast<int>(n)))))
        ++n;
    return n;
}

TEST(Memory, CountsMatchTheByteByByteDefinitionEverywhere) {
    std::mt19937 rng(7);
    const auto letter = [](std::uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    for (const auto& place : kPlaces) {
        for (int round = 0; round < 200; ++round) {
            Memory mem;
            fill_around(mem, place.at, rng, round % 2 == 0);
            const std::size_t limit = rng() % 40;
            const bool backwards = rng() % 2;
            const auto least = static_cast<std::uint8_t>(rng() % 0x81);
            SCOPED_TRACE(std::string(place.what) + (backwards ? " backwards" : " forwards"));
            EXPECT_EQ(mem.count_letters(place.at, limit, backwards),
                      count_by_bytes(mem, place.at, limit, backwards, letter));
            EXPECT_EQ(mem.count_at_least(place.at, limit, backwards, least),
                      count_by_bytes(mem, place.at, limit, backwards,
                                     [least](std::uint8_t c) { return c >= least; }));
            EXPECT_EQ(mem.count_while(place.at, limit, backwards,
                                      [](std::uint8_t c) { return c % 3 != 0; }),
                      count_by_bytes(mem, place.at, limit, backwards,
                                     [](std::uint8_t c) { return c % 3 != 0; }));
        }
    }
}

TEST(Memory, BlockCopiesAndFillsMatchTheByteByByteDefinitionEverywhere) {
    std::mt19937 rng(11);
    for (const auto& place : kPlaces) {
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(place.what);
            Memory mem, expected;
            for (int i = -40; i < 40; ++i) {
                const auto byte = static_cast<std::uint8_t>(rng());
                mem.write8(place.at.plus(i), byte);
                expected.write8(place.at.plus(i), byte);
            }
            // A copy overlapping its source either way: every byte arrives as it was.
            const int shift = static_cast<int>(rng() % 9) - 4;
            const std::size_t count = rng() % 24;
            const FarPtr to = place.at.plus(shift);
            std::vector<std::uint8_t> before;
            for (std::size_t i = 0; i < count; ++i)
                before.push_back(expected.read8(place.at.plus(static_cast<int>(i))));
            for (std::size_t i = 0; i < count; ++i)
                expected.write8(to.plus(static_cast<int>(i)), before[i]);
            mem.copy(place.at, to, count);
            const std::uint16_t words[3] = {0x1122, 0x3344, 0x5566};
            mem.write_words<3>(place.at.plus(7), words);
            for (int i = 0; i < 3; ++i)
                expected.write16(place.at.plus(7 + 2 * i), words[i]);
            std::uint16_t read[3];
            mem.read_words<3>(place.at.plus(7), read);
            EXPECT_EQ(read[1], 0x3344);
            mem.fill(place.at.plus(-20), 5, 0xEE);
            for (int i = 0; i < 5; ++i)
                expected.write8(place.at.plus(-20 + i), 0xEE);
            for (int i = -40; i < 40; ++i)
                ASSERT_EQ(mem.read8(place.at.plus(i)), expected.read8(place.at.plus(i))) << i;
            EXPECT_EQ(mem.read_string(place.at.plus(-20), 3), "\xEE\xEE\xEE");
        }
    }
}

}  // namespace
}  // namespace tsrdesk::platform
