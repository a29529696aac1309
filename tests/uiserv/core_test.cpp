// Installation, dispatch register rules for every function number, version and the callback.
#include <gtest/gtest.h>

#include <map>

#include "uiserv_fixture.h"

namespace tsrdesk::uiserv {
namespace {

using testing::UiservMachine;
using namespace platform;

// Drives the service installed on interrupt 60h of an emulated machine and checks what a caller
// gets back. A call puts the function number in AH, issues the interrupt and compares registers,
// memory or screen text with the state before it. The callback tests depend on call order: AH=02h
// stores a routine and an id byte, AH=03h then runs that routine, and both act on state kept
// inside one machine. Separate machines keep that state from passing between tests.
TEST(Install, Vector60SignatureAndZeroUiData) {
    UiservMachine u;
    const FarPtr v = u.machine.vector(0x60);
    EXPECT_EQ(v.segment, u.psp);
    EXPECT_EQ(u.machine.memory().read_string(v.plus(-6), 6), "ZEM II");
    const auto ui_data =
        u.machine.memory().read_bytes(FarPtr{u.psp, 0x103}, layout::kUiDataEnd - 0x103);
    // The range stops just before kUiDataEnd. The cast matches the signed type that std::count
    // returns, so the comparison doesn't mix signed and unsigned values.
    EXPECT_EQ(std::count(ui_data.begin(), ui_data.end(), 0), static_cast<long>(ui_data.size()));
}

// Each register has its own bit, so a set of registers is an OR of names. SI, DI, BP and the flags
// have no bit, so no table entry can permit them to change.
enum Reg : unsigned { AX = 1, BX = 2, CX = 4, DX = 8, DS = 16, ES = 32 };

// Keyed by AH. An entry gives permission and doesn't demand a change; a number absent from the
// table may change nothing. ES appears in no entry, so it has to survive every function here.
const std::map<int, unsigned> kMayChange = {
    {0x00, DX | DS},
    {0x01, AX | BX | CX | DX},
    {0x0F, AX | BX | CX | DX},
    {0x12, AX | BX | CX | DX},
    {0x13, AX | BX | CX | DX},
    {0x14, AX},
    {0x02, AX},
    {0x03, AX},
    {0x09, AX},
    {0x10, AX | BX | CX | DX},
};

TEST(RegisterContract, EveryFunctionNumberChangesOnlyItsResults) {
    for (int function = 0; function <= 0xFF; ++function) {
        for (const std::uint8_t sub : {0x00, 0x01, 0x02, 0x03, 0x09}) {
            // A new machine for each AH and AL pair keeps a callback set through AH=02h, or a key
            // left unread, from affecting the next pair.
            UiservMachine u;
            Registers in = u.machine.caller_registers();
            in.ax = static_cast<std::uint16_t>((function << 8) | sub);
            // Distinct values make a swapped or overwritten register visible. The flags are part
            // of the comparison too, and 0ED7h has carry, direction and interrupt set, so losing
            // any of them fails the test.
            in.bx = 0x00B1;
            in.cx = 0xC0C1;
            in.dx = 0xD0D1;
            in.si = 0x5150;
            in.di = 0xD1D0;
            in.bp = 0xB9B8;
            in.ds = u.data_segment;
            in.es = 0x2222;
            in.flags = 0x0ED7;
            if (function == 0x01) {
                // A field at DS:SI whose key routine gives Esc, which ends the editing.
                const FarPtr key =
                    u.machine.add_host_routine([](Machine&, Registers& r) { r.ax = 0x011B; });
                const FarPtr block{u.data_segment, in.si};
                u.machine.memory().write16(block, 0x6000);
                u.machine.memory().write16(block.plus(2), u.data_segment);
                u.machine.memory().write16(block.plus(0x11), 0x6100);
                u.machine.memory().write16(block.plus(0x13), u.data_segment);
                u.machine.memory().write16(block.plus(0x15), key.offset);
                u.machine.memory().write16(block.plus(0x17), key.segment);
                u.machine.memory().write8(block.plus(0x1A), 0xFF);
                // The key routine returns this same word, and the block points here at +11h, so
                // the first key read already ends the edit.
                u.machine.memory().write16(FarPtr{u.data_segment, 0x6100}, 0x011B);
            }
            if (function == 0x13) u.machine.keyboard().type(strokes_for_text("y\r"));
            if (function == 0x14) u.machine.keyboard().type(strokes_for_text(" "));
            Registers out = in;
            u.machine.interrupt(0x60, out);
            const auto it = kMayChange.find(function);
            const unsigned may = it == kMayChange.end() ? 0 : it->second;
            // Permitted registers are copied from the result and so compare equal whatever they
            // hold. For AH=02h only AX is copied, so BX must still be 00B1h and DX still D0D1h.
            Registers expected = in;
            if (may & AX) expected.ax = out.ax;
            if (may & BX) expected.bx = out.bx;
            if (may & CX) expected.cx = out.cx;
            if (may & DX) expected.dx = out.dx;
            if (may & DS) expected.ds = out.ds;
            if (may & ES) expected.es = out.es;
            EXPECT_EQ(out, expected) << "AH=" << std::hex << function << " AL=" << int(sub);
        }
    }
}

TEST(RegisterContract, NoActionNumbersDrawNothing) {
    UiservMachine u;
    const std::string before = u.machine.screen().text();
    // None of these numbers is in kMayChange. They share one machine, so a single comparison after
    // the loop covers all eight calls.
    for (const int function : {0x04, 0x07, 0x0A, 0x0E, 0x11, 0x15, 0x80, 0xFF})
        u.call([&](Registers& r) {
            r.ax = static_cast<std::uint16_t>(function << 8);
            r.cx = 0x1010;
        });
    EXPECT_EQ(u.machine.screen().text(), before);
}

TEST(GetVersion, PointsAtTheVersionText) {
    UiservMachine u;
    const Registers r = u.call([](Registers& rr) { rr.ax = 0x0000; });
    EXPECT_EQ(r.ds, u.psp);
    // Reading six raw bytes rather than a string also checks the zero that ends the text.
    EXPECT_EQ(u.machine.memory().read_bytes(FarPtr{r.ds, r.dx}, 6),
              (std::vector<std::uint8_t>{'1', '.', '0', '2', '0', 0}));
}

TEST(Callback, AbsentUntilSetAndAfterRemoval) {
    UiservMachine u;
    EXPECT_EQ(u.call([](Registers& r) { r.ax = 0x0300; }).ax, 0xFFFF);
    // DL=FFh asks for the stored id instead of setting one; before any callback is set the answer
    // is 0.
    EXPECT_EQ(u.call([](Registers& r) {
                   r.ax = 0x0200;
                   r.dx = 0x00FF;
               }).al(),
              0x00);
    const FarPtr routine =
        u.machine.add_host_routine([](Machine&, Registers& r) { r.ax = 0x1111; });
    u.call([&](Registers& r) {
        r.ax = 0x0200;
        r.dx = 0x0042;
        r.es = routine.segment;
        r.bx = routine.offset;
    });
    // ES:BX is zero here, which in a setting call would remove the callback. The next AH=03h call
    // shows that a query ignores it.
    const Registers query = u.call([](Registers& r) {
        r.ax = 0x0200;
        r.dx = 0x00FF;
        r.es = 0;
        r.bx = 0;
    });
    EXPECT_EQ(query.al(), 0x42);
    EXPECT_EQ(query.es, 0);
    EXPECT_EQ(u.call([](Registers& r) { r.ax = 0x0300; }).ax, 0x1111) << "query left it installed";
    // A zero segment alone means removal, even though BX is not zero. The id is still stored, so
    // the last query returns 07h while AH=03h is back to FFFFh.
    u.call([](Registers& r) {
        r.ax = 0x0200;
        r.dx = 0x0007;
        r.es = 0x0000;
        r.bx = 0x1234;
    });
    EXPECT_EQ(u.call([](Registers& r) { r.ax = 0x0300; }).ax, 0xFFFF);
    EXPECT_EQ(u.call([](Registers& r) {
                   r.ax = 0x0200;
                   r.dx = 0x00FF;
               }).al(),
              0x07);
}

TEST(Callback, SeesTheCallersRegistersAndReturnsSixResults) {
    UiservMachine u;
    Registers seen;
    bool interrupts_on = false;
    const FarPtr routine = u.machine.add_host_routine([&](Machine&, Registers& r) {
        seen = r;
        // Copied while the routine runs, because r.flags is cleared before it returns.
        interrupts_on = r.flag(Flag::Interrupt);
        r.ax = 0xA1A1;
        r.bx = 0xB1B1;
        r.cx = 0xC1C1;
        r.dx = 0xD1D1;
        // SI, DI, BP and the flags are changed on purpose: none of these four may reach the
        // caller, unlike the six results AX, BX, CX, DX, DS and ES.
        r.si = 0x5151;
        r.di = 0xD0D0;
        r.bp = 0xBBBB;
        r.ds = 0x3333;
        r.es = 0x4444;
        r.flags = 0x0000;
    });
    u.call([&](Registers& r) {
        r.ax = 0x0201;
        r.es = routine.segment;
        r.bx = routine.offset;
    });
    Registers in = u.machine.caller_registers();
    in.ax = 0x03AB;
    // From BX to ES every byte differs, 01h up to 10h, so exchanged registers or exchanged halves
    // can't go unnoticed.
    in.bx = 0x0102;
    in.cx = 0x0304;
    in.dx = 0x0506;
    in.si = 0x0708;
    in.di = 0x090A;
    in.bp = 0x0B0C;
    in.ds = 0x0D0E;
    in.es = 0x0F10;
    in.flags = 0x0203;
    Registers out = in;
    u.machine.interrupt(0x60, out);
    EXPECT_EQ(seen.ax, in.ax);
    EXPECT_EQ(seen.bx, in.bx);
    EXPECT_EQ(seen.cx, in.cx);
    EXPECT_EQ(seen.dx, in.dx);
    EXPECT_EQ(seen.si, in.si);
    EXPECT_EQ(seen.di, in.di);
    EXPECT_EQ(seen.ds, in.ds);
    EXPECT_EQ(seen.es, in.es);
    EXPECT_EQ(seen.ss, in.ss) << "on the caller's stack";
    EXPECT_TRUE(interrupts_on);
    Registers expected = in;
    expected.ax = 0xA1A1;
    expected.bx = 0xB1B1;
    expected.cx = 0xC1C1;
    expected.dx = 0xD1D1;
    expected.ds = 0x3333;
    expected.es = 0x4444;
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tsrdesk::uiserv
