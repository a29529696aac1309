// Memory addressing: linear wrap at 1 MiB, offset wrap inside a segment, typed fields.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tsrdesk::platform
