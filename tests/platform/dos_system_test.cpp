// DOS's own state for programs: version, Ctrl-Break, date and time, country, file name
// parsing, the tables programs walk, the extended error and the answer to an unknown function.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

Registers dos(Machine& m, std::uint16_t ax, const std::function<void(Registers&)>& setup = {}) {
    return call_int(m, 0x21, [&](Registers& r) {
        r.ax = ax;
        if (setup) setup(r);
    });
}

TEST(DosSystem, VersionBreakFlagAndTheTablesProgramsWalk) {
    Machine m;
    const Registers v = dos(m, 0x3000);
    EXPECT_EQ(v.al(), 3);
    EXPECT_EQ(v.ah(), 30);
    EXPECT_EQ(dos(m, 0x3300).dl(), 0);
    dos(m, 0x3301, [](Registers& r) { r.set_dl(1); });
    EXPECT_EQ(dos(m, 0x3300).dl(), 1);
    EXPECT_EQ(dos(m, 0x3302, [](Registers& r) { r.set_dl(0); }).dl(), 1) << "exchanged";
    EXPECT_EQ(dos(m, 0x3300).dl(), 0);
    EXPECT_EQ(dos(m, 0x3305).dl(), 3) << "booted from C:";

    // 52h: the word before the list of lists is the first memory block; the chain from there
    // reaches the end of conventional memory.
    const Registers lists = dos(m, 0x5200);
    std::uint16_t mcb =
        m.memory().read16(FarPtr{lists.es, static_cast<std::uint16_t>(lists.bx - 2)});
    EXPECT_EQ(mcb, memory_map::kFirstMemoryBlock);
    while (m.memory().read8(FarPtr{mcb, 0}) == 'M')
        mcb = static_cast<std::uint16_t>(mcb + 1 + m.memory().read16(FarPtr{mcb, 3}));
    EXPECT_EQ(m.memory().read8(FarPtr{mcb, 0}), 'Z');
    EXPECT_EQ(mcb + 1 + m.memory().read16(FarPtr{mcb, 3}), memory_map::kMemoryTop);
    const Registers in_dos = dos(m, 0x3400);
    EXPECT_EQ(m.memory().read8(FarPtr{in_dos.es, in_dos.bx}), 0) << "not in DOS between calls";
}

TEST(DosSystem, AnUnknownFunctionFailsWithCodeOneAndIsNamedInTheTrace) {
    Machine m;
    std::string traced;
    m.dos().set_trace([&](const std::string& s) { traced += s; });
    for (const std::uint16_t ax : {0x0F00, 0x6C00, 0xFF00}) {
        const Registers r = dos(m, ax);
        EXPECT_TRUE(r.flag(Flag::Carry));
        EXPECT_EQ(r.ax, 1);
    }
    EXPECT_NE(traced.find("INT 21h AH=6Ch"), std::string::npos) << traced;
    EXPECT_NE(traced.find("no such function"), std::string::npos) << traced;
    const Registers error = dos(m, 0x5900, [](Registers& r) { r.bx = 0; });
    EXPECT_EQ(error.ax, 1) << "59h keeps the last error";
}

TEST(DosSystem, DateAndTimeAreCheckedBeforeTheyAreSet) {
    Machine m;
    struct Case {
        std::uint16_t ax, cx, dx;
        std::uint8_t al;
    };
    const Case cases[] = {
        {0x2B00, 1999, 0x0D01, 0xFF},   {0x2B00, 1999, 0x000A, 0xFF},
        {0x2B00, 1979, 0x0101, 0xFF},   {0x2B00, 2100, 0x0101, 0xFF},
        {0x2B00, 1999, 0x021E, 0xFF},   {0x2D00, 0x1800, 0, 0xFF},
        {0x2D00, 0x0C3C, 0, 0xFF},      {0x2D00, 0x0C00, 0x3C00, 0xFF},
        {0x2D00, 0x0C00, 0x0064, 0xFF},
    };
    const Registers before = dos(m, 0x2A00);
    for (const Case& c : cases)
        EXPECT_EQ(dos(m, c.ax,
                      [&](Registers& r) {
                          r.cx = c.cx;
                          r.dx = c.dx;
                      })
                      .al(),
                  c.al)
            << std::hex << c.ax << " " << c.cx << " " << c.dx;
    EXPECT_EQ(dos(m, 0x2A00).cx, before.cx) << "the refused sets change nothing";

    EXPECT_EQ(dos(m, 0x2B00,
                  [](Registers& r) {
                      r.cx = 2024;
                      r.dx = 0x021D;
                  })
                  .al(),
              0);
    const Registers d = dos(m, 0x2A00);
    EXPECT_EQ(d.cx, 2024);
    EXPECT_EQ(d.dx, 0x021D);
    EXPECT_EQ(d.al(), 4) << "29 February 2024 is a Thursday";
    EXPECT_EQ(call_int(m, 0x1A, 0x0400).dx, 0x0229) << "the clock takes the date";
    EXPECT_EQ(dos(m, 0x2D00,
                  [](Registers& r) {
                      r.cx = 0x170B;  // 23:11
                      r.dx = 0x2A00;  // :42
                  })
                  .al(),
              0);
    const Registers t = dos(m, 0x2C00);
    EXPECT_EQ(t.cx, 0x170B);
    EXPECT_EQ(t.dh(), 42);
}

TEST(DosSystem, CountryInformation) {
    Machine m;
    const std::uint16_t data = *m.dos().allocate(4);
    const Registers r = dos(m, 0x3800, [&](Registers& rr) {
        rr.ds = data;
        rr.dx = 0;
    });
    EXPECT_FALSE(r.flag(Flag::Carry));
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(m.memory().read_string(FarPtr{data, 2}), "$");
    EXPECT_EQ(m.memory().read_string(FarPtr{data, 9}), ".");
    const std::uint32_t case_map = m.memory().read32(FarPtr{data, 0x12});
    EXPECT_TRUE(m.has_routine(
        FarPtr{static_cast<std::uint16_t>(case_map >> 16), static_cast<std::uint16_t>(case_map)}))
        << "the case map can be called";
    EXPECT_TRUE(dos(m, 0x3831, [&](Registers& rr) { rr.ds = data; }).flag(Flag::Carry))
        << "another country";
}

TEST(DosSystem, ParseFileNameIntoAnFcb) {
    Machine m;
    const std::uint16_t data = *m.dos().allocate(4);
    struct Case {
        const char* text;
        std::uint8_t flags;
        std::uint8_t al;
        const char* fcb;  // drive digit and the 11 name bytes
        int consumed;
    };
    const Case cases[] = {
        {"one two", 0x01, 0x00, "0ONE        ", 3},
        {"  c:x.y rest", 0x01, 0x00, "3X       Y  ", 7},
        {"readme.txt", 0x00, 0x00, "0README  TXT", 10},
        {"*.c", 0x00, 0x01, "0????????C  ", 3},
        {"a?c.d*", 0x00, 0x01, "0A?C     D??", 6},
        {"q:file", 0x00, 0xFF, "QFILE       ", 6},
        {"longername.ext", 0x00, 0x00, "0LONGERNAEXT", 14},
        {",next", 0x01, 0x00, "0NEXT       ", 5},
    };
    for (const Case& c : cases) {
        m.memory().write_string(FarPtr{data, 0}, c.text);
        m.memory().fill(FarPtr{data, 0x20}, 12, '#');
        const Registers r =
            dos(m, static_cast<std::uint16_t>(0x2900 | c.flags), [&](Registers& rr) {
                rr.ds = rr.es = data;
                rr.si = 0;
                rr.di = 0x20;
            });
        EXPECT_EQ(r.al(), c.al) << c.text;
        const auto fcb = m.memory().read_bytes(FarPtr{data, 0x20}, 12);
        const char drive =
            fcb[0] < 10 ? static_cast<char>('0' + fcb[0]) : static_cast<char>('A' + fcb[0] - 1);
        EXPECT_EQ(std::string(1, drive) + std::string(fcb.begin() + 1, fcb.end()), c.fcb) << c.text;
        EXPECT_EQ(r.si, c.consumed) << c.text;
    }
    // A segment of letters or of blanks holds no end of a name: the scan stops all the same.
    const std::uint16_t full = *m.dos().allocate(0x1000);
    for (const std::uint8_t fill : {std::uint8_t{'A'}, std::uint8_t{' '}}) {
        m.memory().fill(FarPtr{full, 0}, 0x10000, fill);
        const Registers r = dos(m, 0x2901, [&](Registers& rr) {
            rr.ds = full;
            rr.si = 0;
            rr.es = data;
            rr.di = 0x20;
        });
        EXPECT_LE(r.si, 0x200) << "filled with " << fill;
    }
}

}  // namespace
}  // namespace tsrdesk::platform
