// Interrupt 61h functions: register contracts for every number, and each service's cases.
#include <gtest/gtest.h>

#include <map>

#include "platform/bda.h"
#include "sysserv_fixture.h"

namespace tsrdesk::sysserv {
namespace {

using testing::SysservMachine;
using namespace platform;

// Registers a function may change. Everything else, BP and the flags included, must come back
// as it went in.
enum Reg : unsigned { AX = 1, BX = 2, CX = 4, DX = 8, SI = 16, DI = 32, DS = 64, ES = 128 };

const std::map<int, unsigned> kMayChange = {
    {0x08, BX},
    {0x0D, AX | BX | CX | DX},
    {0x0E, DX},
    {0x0F, BX | CX | DX},
    {0x10, DX},
    {0x15, AX},
    {0x2E, AX | BX | CX | DX | SI | DI},
    {0x30, CX | DX},
    {0x18, AX | DX},
    {0x19, AX},
    {0x1E, BX},
    {0x1F, DX},
    {0x20, DX},
    {0x22, AX | DS},
    {0x23, DX},
    {0x28, DX},
    {0x29, BX | DX | SI | DS},
    {0x2C, DX | DS},
    {0x2F, AX | BX},
};

Registers canary(SysservMachine& s, std::uint16_t ax) {
    Registers r = s.machine.caller_registers();
    r.ax = ax;
    r.bx = 0xB0B1;
    r.cx = 0xC0C1;
    r.dx = 0xD0D1;
    r.si = 0x5150;
    r.di = 0xD1D0;
    r.bp = 0xB9B8;
    r.ds = 0x1111;
    r.es = 0x2222;
    r.flags = 0x0ED7;  // every arithmetic flag set, IF set, DF set
    return r;
}

TEST(RegisterContract, EveryFunctionNumberChangesOnlyItsResults) {
    for (int function = 0x00; function <= 0xFF; ++function) {
        for (const std::uint8_t sub : {0x00, 0x01, 0x02, 0x09}) {
            SysservMachine s;
            const Registers in = canary(s, static_cast<std::uint16_t>((function << 8) | sub));
            Registers out = in;
            s.machine.interrupt(0x61, out);
            const auto it = kMayChange.find(function);
            const unsigned may = it == kMayChange.end() ? 0 : it->second;
            Registers expected = out;
            if (!(may & AX)) expected.ax = in.ax;
            if (!(may & BX)) expected.bx = in.bx;
            if (!(may & CX)) expected.cx = in.cx;
            if (!(may & DX)) expected.dx = in.dx;
            if (!(may & SI)) expected.si = in.si;
            if (!(may & DI)) expected.di = in.di;
            if (!(may & DS)) expected.ds = in.ds;
            if (!(may & ES)) expected.es = in.es;
            expected.bp = in.bp;
            expected.flags = in.flags;
            expected.sp = in.sp;
            expected.ss = in.ss;
            expected.cs = in.cs;
            expected.ip = in.ip;
            EXPECT_EQ(out, expected) << "AH=" << std::hex << function << " AL=" << int(sub);
        }
    }
}

TEST(RegisterContract, UnservedNumbersChangeNoSetting) {
    SysservMachine s;
    const auto before =
        s.machine.memory().read_bytes(FarPtr{s.psp, 0x100}, layout::kImageEnd - 0x100);
    for (const int function : {0x00, 0x07, 0x12, 0x1D, 0x21, 0x2A, 0x31, 0x34, 0x35, 0xFF})
        s.call(static_cast<std::uint16_t>((function << 8) | 0x01));
    EXPECT_EQ(s.machine.memory().read_bytes(FarPtr{s.psp, 0x100}, layout::kImageEnd - 0x100),
              before);
}

TEST(Core, ZeroSystemDataAndVersion) {
    SysservMachine s;
    EXPECT_EQ(s.call(0x08FF).bx, 0x0000);
    const Registers other = s.call([](Registers& r) {
        r.ax = 0x2201;
        r.ds = 0x4444;
    });
    EXPECT_EQ(other.ax, 0x2201);
    EXPECT_EQ(other.ds, 0x4444);
    const Registers v = s.call(0x2C00);
    EXPECT_EQ(v.ds, s.psp);
    EXPECT_EQ(s.machine.memory().read_bytes(FarPtr{v.ds, v.dx}, 6),
              (std::vector<std::uint8_t>{'1', '.', '0', '2', '0', 0}));
}

TEST(ScreenSize, StoresTheVideoSegmentOfTheModeAndReports25By80) {
    struct Case {
        std::uint8_t mode;
        std::uint16_t segment;
    };
    for (const auto& c :
         {Case{0x03, 0xB800}, Case{0x00, 0xB800}, Case{0x01, 0xB800}, Case{0x07, 0xB000},
          Case{0x04, 0x0000}, Case{0x13, 0x0000}, Case{0x83, 0x0000}}) {
        SysservMachine s;
        Registers mode = s.machine.caller_registers();
        mode.ax = c.mode;
        s.machine.interrupt(0x10, mode);
        const Registers r = s.call(0x0D00);
        EXPECT_EQ(r.ax, 0x1950) << int(c.mode);
        EXPECT_EQ(r.dx, 0x1950) << int(c.mode);
        EXPECT_EQ(s.data().get(layout::videoSegment), c.segment) << int(c.mode);
        EXPECT_EQ(s.data().get(layout::screenColumns), 0x50);
        EXPECT_EQ(s.data().get(layout::screenRows), 0x19);
    }
}

std::uint16_t bios_cursor(SysservMachine& s) {
    Registers r = s.machine.caller_registers();
    r.ax = 0x0300;
    s.machine.interrupt(0x10, r);
    return r.dx;
}

std::uint16_t bios_shape(SysservMachine& s) {
    Registers r = s.machine.caller_registers();
    r.ax = 0x0300;
    s.machine.interrupt(0x10, r);
    return r.cx;
}

Registers set_shape(SysservMachine& s, std::uint8_t code) {
    return s.call([code](Registers& r) {
        r.ax = 0x0F01;
        r.bx = 0xFF00 | code;
    });
}

TEST(CursorShape, CodesSetAndReportTheShape) {
    SysservMachine s;
    EXPECT_EQ(s.call(0x0F00).bl(), 1) << "normal at installation";
    Registers r = set_shape(s, 2);
    EXPECT_EQ(r.bx, 0x0001);
    EXPECT_EQ(r.cx, 0x010C);
    EXPECT_EQ(bios_shape(s), 0x010C);
    r = set_shape(s, 0);
    EXPECT_EQ(r.bl(), 2);
    EXPECT_EQ(r.dx, 0x2500);
    EXPECT_EQ(bios_cursor(s), 0x2500);
    EXPECT_EQ(bios_shape(s), 0x010C) << "hiding leaves the shape";
    EXPECT_EQ(s.call(0x0F00).bl(), 0);
    EXPECT_EQ(s.call(0x0F02).bl(), 0) << "AL = 02h only reads";
    // Passing the returned code back restores the earlier shape, not the position.
    r = set_shape(s, 2);
    EXPECT_EQ(r.bl(), 0);
    EXPECT_EQ(s.call(0x0F00).bl(), 2);
    EXPECT_EQ(bios_cursor(s), 0x2500);
    for (const std::uint8_t hidden : {0x03, 0x80, 0xFF}) {
        set_shape(s, hidden);
        EXPECT_EQ(s.call(0x0F00).bl(), 0) << int(hidden);
        set_shape(s, 1);
        EXPECT_EQ(bios_shape(s), 0x0B0C);
    }
}

TEST(Settings, GetAndSetRules) {
    struct Step {
        std::uint16_t ax, bx, dx;
        std::uint16_t want_bx, want_dx;  // FFFFh: not checked
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"0Eh returns the old value",
         {{0x0E00, 0, 0x1234, 0xFFFF, 0x1201},
          {0x0E07, 0, 0x0055, 0xFFFF, 0x0001},
          {0x0E00, 0, 0x0000, 0xFFFF, 0x0055}}},
        {"1Eh writes only 0 and 1",
         {{0x1E01, 1, 0, 0xFFFF, 0xFFFF},
          {0x1E00, 0x7777, 0, 1, 0xFFFF},
          {0x1E01, 2, 0, 0xFFFF, 0xFFFF},
          {0x1E00, 0, 0, 1, 0xFFFF},
          {0x1E02, 0, 0, 0, 0xFFFF},
          {0x1E00, 0, 0, 1, 0xFFFF},
          {0x1E01, 0, 0, 0xFFFF, 0xFFFF},
          {0x1E00, 0, 0, 0, 0xFFFF}}},
        {"1Fh DX=8001h sets the first flag only",
         {{0x1F01, 0, 0x8001, 0xFFFF, 0xFFFF},
          {0x1F00, 0, 0xAAAA, 0xFFFF, 0x0001},
          {0x1F01, 0, 0x0100, 0xFFFF, 0xFFFF},
          {0x1F00, 0, 0, 0xFFFF, 0x0100}}},
        {"20h keeps DH on read",
         {{0x2001, 0, 0x0001, 0xFFFF, 0xFFFF},
          {0x2000, 0, 0x7700, 0xFFFF, 0x7701},
          {0x2001, 0, 0x0005, 0xFFFF, 0xFFFF},
          {0x2000, 0, 0x0000, 0xFFFF, 0x0001}}},
        {"23h bit 7 keeps a value",
         {{0x2301, 0, 0x8080, 0xFFFF, 0x0101},
          {0x2301, 0, 0x0280, 0xFFFF, 0x0101},
          {0x2300, 0, 0, 0xFFFF, 0x0201},
          {0x2309, 0, 0x0505, 0xFFFF, 0x0201}}},
    };
    for (const auto& c : cases) {
        SysservMachine s;
        for (const auto& step : c.steps) {
            const Registers r = s.call([&](Registers& rr) {
                rr.ax = step.ax;
                rr.bx = step.bx;
                rr.dx = step.dx;
            });
            if (step.want_bx != 0xFFFF) {
                EXPECT_EQ(r.bx, step.want_bx) << c.name << " AX=" << std::hex << step.ax;
            }
            if (step.want_dx != 0xFFFF) {
                EXPECT_EQ(r.dx, step.want_dx) << c.name << " AX=" << std::hex << step.ax;
            }
        }
    }
}

TEST(Settings, FlagsLiveInTheirBitsOfOptionFlags) {
    SysservMachine s;
    s.call([](Registers& r) {
        r.ax = 0x1E01;
        r.bx = 1;
    });
    s.call([](Registers& r) {
        r.ax = 0x1F01;
        r.dx = 0x0101;
    });
    s.call([](Registers& r) {
        r.ax = 0x2001;
        r.dx = 0x0001;
    });
    EXPECT_EQ(s.data().get(layout::optionFlags), 0x04 | 0x10 | 0x08 | 0x20);
}

TEST(SoundSwitches, ReadWriteAndSetting18SharesTheLanguage) {
    SysservMachine s;
    const auto sw = [&](std::uint8_t al, std::uint8_t dl = 0) {
        return s
            .call([&](Registers& r) {
                r.ax = static_cast<std::uint16_t>(0x1800 | al);
                r.dx = static_cast<std::uint16_t>(0x5500 | dl);
            })
            .dx;
    };
    EXPECT_EQ(sw(0x00), 0x5501) << "on at installation, DH kept";
    sw(0x01, 0x00);
    EXPECT_EQ(sw(0x00), 0x5500);
    EXPECT_EQ(s.data().get(layout::deviceFlags), layout::kAllSoundsOff);
    sw(0x01, 0x07);
    EXPECT_EQ(sw(0x00), 0x5501);
    sw(0x05, 0x00);
    EXPECT_EQ(sw(0x04), 0x5500);
    EXPECT_EQ(sw(0x02), 0x5501);
    EXPECT_EQ(sw(0x06), 0x5501);
    sw(0x07, 0x00);
    sw(0x03, 0x00);
    EXPECT_EQ(s.data().get(layout::deviceFlags),
              layout::kBeepOff | layout::kAlarmOff | layout::kClickOff);

    s.call([](Registers& r) {
        r.ax = 0x1809;
        r.dx = 0x0100;
    });
    EXPECT_EQ(s.call(0x2800).dh(), 0x01) << "French through setting18";
    s.call([](Registers& r) {
        r.ax = 0x2801;
        r.dx = 0x0280;
    });
    EXPECT_EQ(s.call(0x1808).dx, 0x0200);
    EXPECT_EQ(s.call([](Registers& r) {
                   r.ax = 0x180A;
                   r.dx = 0x1234;
               }).dx,
              0x1234);
}

TEST(Language, GetSetAndConstant) {
    SysservMachine s;
    Registers r = s.call([](Registers& rr) {
        rr.ax = 0x2801;
        rr.dx = 0x0280;
    });
    EXPECT_EQ(r.dx, 0x0000);
    r = s.call(0x2800);
    EXPECT_EQ(r.dx, 0x0200) << "German, setting28 kept";
    EXPECT_EQ(s.call(0x2802).dx, 0x0303);
    EXPECT_EQ(s.call(0x28FF).dx, 0x0303);
}

TEST(Language, TablesOfTheCurrentLanguage) {
    struct Case {
        std::uint8_t language;
        std::string days, months, indicators;
    };
    const Case cases[] = {
        {0, "SunMonTueWedThuFriSat", "JanFebMarAprMayJunJulAugSepOctNovDec", "NUMCAPSCINS"},
        {1, "DimLunMarMerJeuVenSam",
         "JanF\x82vMarAvrMaiJunJulA\x93uSepOctNovD\x82"
         "c",
         "NUMMAJSCINS"},
        {2, "So Mo Di Mi Do Fr Sa ", "JanFebM\x84rAprMaiJunJulAugSepOktNovDez", "NUMGR\xE1RLENF"},
        {5, "SunMonTueWedThuFriSat", "JanFebMarAprMayJunJulAugSepOctNovDec", "NUMCAPSCINS"},
    };
    for (const auto& c : cases) {
        SysservMachine s;
        s.call([&](Registers& r) {
            r.ax = 0x2801;
            r.dx = static_cast<std::uint16_t>(c.language << 8);
        });
        const Registers r = s.call([](Registers& rr) {
            rr.ax = 0x2900;
            rr.cx = 0x1234;
        });
        EXPECT_EQ(r.ds, s.psp);
        EXPECT_EQ(r.cx, 0x1234);
        const auto text = [&](std::uint16_t offset, std::size_t n) {
            const auto bytes = s.machine.memory().read_bytes(FarPtr{r.ds, offset}, n);
            return std::string(bytes.begin(), bytes.end());
        };
        EXPECT_EQ(text(r.bx, 21), c.days) << int(c.language);
        EXPECT_EQ(text(r.dx, 36), c.months) << int(c.language);
        EXPECT_EQ(text(r.si, 11), c.indicators) << int(c.language);
    }
}

TEST(ShiftStateTest, NeedsScrollLockAndLeftShiftTogether) {
    struct Case {
        std::uint8_t flags;
        std::uint8_t result;
    };
    for (const auto& c : {Case{0x12, 0x20}, Case{0x02, 0x00}, Case{0x10, 0x00}, Case{0xFF, 0x20},
                          Case{0x11, 0x00}}) {
        SysservMachine s;
        s.machine.segment(bda::kSegment).set(bda::kShiftFlags, c.flags);
        const Registers r = s.call([](Registers& rr) {
            rr.ax = 0x2F00;
            rr.bx = 0xABCD;
        });
        EXPECT_EQ(r.al(), c.result) << std::hex << int(c.flags);
        EXPECT_EQ(r.bx, 0xAB00 | c.result);
    }
}

// A machine whose COM1 has the given divisor and line control.
Registers serial_query(std::uint16_t divisor, std::uint8_t line_control, std::uint16_t port = 0) {
    MachineProfile p = MachineProfile::at();
    p.serial_ports = {{0x3F8, divisor, line_control}};
    SysservMachine s(p);
    return s.call([port](Registers& r) {
        r.ax = 0x1900;
        r.dx = port;
        r.bx = 0x1234;
        r.cx = 0x5678;
    });
}

TEST(SerialLineSettings, StandardSpeedsAndWordFormats) {
    struct Speed {
        std::uint16_t divisor;
        std::uint8_t code;
    };
    const Speed speeds[] = {{0x0417, 0}, {0x0300, 1}, {0x0180, 2}, {0x00C0, 3},
                            {0x0060, 4}, {0x0030, 5}, {0x0018, 6}, {0x000C, 7}};
    for (const auto& speed : speeds) {
        for (const std::uint8_t format : {0x00, 0x03, 0x07, 0x1A, 0x0B, 0x1F}) {
            const Registers r = serial_query(speed.divisor, format);
            EXPECT_EQ(r.ax, (speed.code << 5) | format)
                << std::hex << speed.divisor << " " << int(format);
            EXPECT_EQ(r.bx, 0x1234);
            EXPECT_EQ(r.cx, 0x5678);
        }
    }
    EXPECT_EQ(serial_query(0x000C, 0x03).ax, 0x00E3) << "9600 bit/s 8N1";
    EXPECT_EQ(serial_query(0x000C, 0x83).ax, 0x00E3) << "line-control bits above 4 are dropped";
}

TEST(SerialLineSettings, FastDivisorsAndFailures) {
    struct Case {
        std::uint16_t divisor;
        std::uint16_t ax_mask, ax;
    };
    const Case cases[] = {
        {0x0006, 0xFFFF, 0x0003}, {0x0004, 0xFFFF, 0x0003}, {0x0007, 0xFFFF, 0x0003},
        {0x0003, 0xFFFF, 0x0023}, {0x0002, 0xFFFF, 0x0023}, {0x0001, 0xFFFF, 0x0043},
        {0x0418, 0xFF00, 0x8000}, {0xFFFF, 0xFF00, 0x8000}, {0x0000, 0xFF00, 0x8000},
        {0x0400, 0xFF00, 0x8000},  // doubling would never end
    };
    for (const auto& c : cases)
        EXPECT_EQ(serial_query(c.divisor, 0x03).ax & c.ax_mask, c.ax) << std::hex << c.divisor;
    EXPECT_EQ(serial_query(0x000C, 0x03, 4).ah(), 0x80) << "port 4 does not exist";
    EXPECT_EQ(serial_query(0x000C, 0x03, 1).ah(), 0x80) << "COM2 not installed";
}

TEST(SerialLineSettings, FailureLeavesThePortAlone) {
    MachineProfile p = MachineProfile::at();
    p.serial_ports = {{0x3F8, 0x0400, 0x1B}};
    SysservMachine s(p);
    s.call([](Registers& r) {
        r.ax = 0x1900;
        r.dx = 0;
    });
    EXPECT_EQ(s.machine.in8(0x3FB), 0x1B) << "divisor latch deselected again";
    EXPECT_EQ(s.machine.serial_ports()[0].divisor(), 0x0400);
}

TEST(SerialLineSettings, TimerTickInsideTheFunctionDoesNotDisturbIt) {
    SysservMachine s;
    PitClocks last_tick{-1};
    int ticks_inside = 0;
    bool inside = false;
    s.machine.set_vector(0x1C, s.machine.add_host_routine([&](Machine& m, Registers&) {
        last_tick = m.now();
        if (inside) ++ticks_inside;
    }));
    s.machine.idle(kTickLength * 2);
    ASSERT_GE(last_tick.count(), 0);
    // Stop three clocks before the next tick: the function's port accesses run into it.
    s.machine.idle(last_tick + kTickLength - PitClocks{3} - s.machine.now());
    inside = true;
    const Registers r = s.call([](Registers& rr) {
        rr.ax = 0x1900;
        rr.dx = 0;
    });
    inside = false;
    EXPECT_EQ(ticks_inside, 1);
    EXPECT_EQ(r.ax, 0x00E3);
}

TEST(ScreenOrigin, IsZero) {
    SysservMachine s;
    EXPECT_EQ(s.call([](Registers& r) {
                   r.ax = 0x1000;
                   r.dx = 0xFFFF;
               }).dx,
              0x0000);
}

}  // namespace
}  // namespace tsrdesk::sysserv
