// Printer port and cable, serial registers, speaker log, interrupt controller.
#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <random>

#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

// AX takes the whole byte, so AH is 0, the INT 17h function that prints AL. DX 0 picks the first
// port, and the printer status comes back in AH.
std::uint8_t print(Machine& m, std::uint8_t byte) {
    return call_int(m, 0x17,
                    [&](Registers& r) {
                        r.ax = byte;
                        r.dx = 0;
                    })
        .ah();
}

// AH 2 asks for the status alone. Unlike print() it sends no byte, so it can look at what the
// other side of a plug or cable is doing while the data lines keep their last value.
std::uint8_t printer_status(Machine& m) {
    return call_int(m, 0x17,
                    [](Registers& r) {
                        r.ax = 0x0200;
                        r.dx = 0;
                    })
        .ah();
}

// The plug wires data bit 0 to select (10h) and data bit 1 to paper-out (20h), on top of the
// constant not-busy bit 80h. FFh therefore gives 80h + 10h + 20h = B0h, while FCh, with both low
// bits clear, gives a plain 80h.
TEST(Printer, LoopbackPlugReturnsDataBitsOnSelectAndPaperOut) {
    Machine m;
    ParallelLoopbackPlug plug(m.parallel_ports()[0]);
    struct Case {
        std::uint8_t data;
        std::uint8_t status;
    };
    for (const auto& c : {Case{0x00, 0x80}, Case{0x01, 0x90}, Case{0x02, 0xA0}, Case{0xFF, 0xB0},
                          Case{0xFC, 0x80}}) {
        EXPECT_EQ(print(m, c.data), c.status) << "data " << int(c.data);
        // Asking again must give the same answer and leave the byte in the data register, which
        // the next line checks.
        EXPECT_EQ(printer_status(m), c.status);
        EXPECT_EQ(m.parallel_ports()[0].data(), c.data);
    }
}

TEST(Printer, CableJoinsTwoMachines) {
    Machine a, b;
    ParallelCable cable(a.parallel_ports()[0], b.parallel_ports()[0]);
    // The two sides send different bits, so a port that heard itself instead of its partner would
    // show: a would then read 90h, not A0h.
    print(a, 0x01);
    print(b, 0x02);
    EXPECT_EQ(printer_status(b), 0x90) << "b sees a's data bit 0 on select";
    EXPECT_EQ(printer_status(a), 0xA0) << "a sees b's data bit 1 on paper-out";
}

TEST(Printer, CableUnplugsInvertsOneBitAndKeepsWhatWasSent) {
    Machine a, b;
    ParallelPort& port_a = a.parallel_ports()[0];
    ParallelCable cable(port_a, b.parallel_ports()[0]);
    print(a, 0x03);  // the clock line rises to idle: no bit
    cable.unplug();
    EXPECT_EQ(printer_status(b), 0x80) << "unplugged: nothing on select or paper-out";
    cable.plug();
    // No write came between: a's data register still holds 03h, so plugging in brings both lines
    // back, 80h + 10h + 20h.
    EXPECT_EQ(printer_status(b), 0xB0);

    // The byte D3h as a sender puts it out, a clock edge (bit 1) per bit; the third bit is hit.
    cable.invert_data_bit(port_a, 3);
    struct Step {
        std::uint8_t data;
        std::uint8_t select_seen;  // what b reads on select after the write
    };
    // D3h is 1101 0011, sent from its highest bit down. The clock starts high after the 03h above,
    // and each write that changes bit 1 carries a bit. When the next bit differs from the last,
    // one write sets bit 0 with the clock still, and the next flips the clock: 02h then 00h sends
    // the third bit.
    const Step steps[] = {
        {0x01, 0x10}, {0x03, 0x10},                // 1, 1
        {0x02, 0x00}, {0x00, 0x10},                // the third bit, a 0, reads 1
        {0x01, 0x00}, {0x03, 0x10},                // inverted until the next edge: a 1
        {0x02, 0x00}, {0x00, 0x00}, {0x02, 0x00},  // 0, 0
        {0x03, 0x10}, {0x01, 0x10}, {0x03, 0x10},  // 1, 1
    };
    for (const Step& s : steps) {
        print(a, s.data);
        // Only select is compared, because paper-out follows the clock line and changes with it.
        EXPECT_EQ(printer_status(b) & 0x10, s.select_seen) << "after a writes " << int(s.data);
    }
    // With the third bit turned from 0 to 1, 1101 0011 becomes 1111 0011, F3h. A single byte also
    // shows that the idle 03h and the replugging added no bits, which would have shifted the rest.
    EXPECT_EQ(cable.take_sent_bytes(port_a), (std::vector<std::uint8_t>{0xF3}))
        << "D3h with its third bit inverted, as b saw it";
    EXPECT_TRUE(cable.take_sent_bytes(port_a).empty()) << "taken once";
}

TEST(Printer, UnpluggedAndAbsentPorts) {
    Machine m;
    EXPECT_EQ(printer_status(m), 0x80) << "nothing plugged in: not busy, nothing else";
    const Registers r = call_int(m, 0x17, [](Registers& rr) {
        rr.ax = 0x0241;
        rr.dx = 1;  // LPT2 is not fitted
    });
    // AX comes back as it went in, function number included: no status is put in AH for a port
    // that does not exist.
    EXPECT_EQ(r.ax, 0x0241);
}

TEST(Serial, LineControlAndDivisorLatchBehindDlab) {
    Machine m;
    SerialPort& com1 = m.serial_ports()[0];
    EXPECT_EQ(m.memory().read16(FarPtr{0x40, 0}), com1.base());
    const std::uint16_t base = com1.base();
    // While bit 7 is set, base + 0 and base + 1 reach the two bytes of the divisor. Clearing it
    // below gives those addresses back to the data and interrupt enable registers, and the divisor
    // keeps its 6.
    m.out8(base + 3, 0x80 | 0x1B);  // DLAB, 8 bits, even parity, 1 stop bit
    m.out8(base + 0, 0x06);
    m.out8(base + 1, 0x00);
    EXPECT_EQ(m.in8(base + 0), 0x06);
    EXPECT_EQ(m.in8(base + 1), 0x00);
    m.out8(base + 3, 0x1B);
    EXPECT_EQ(m.in8(base + 3), 0x1B);
    EXPECT_EQ(m.in8(base + 1), 0x00) << "interrupt enable register, not the latch";
    EXPECT_EQ(com1.divisor(), 6);
    EXPECT_EQ(m.in8(base + 5) & 0x60, 0x60) << "transmitter empty";
    // The BIOS data area holds one word per serial port from 0040:0000, so the third port's word
    // is at offset 4, and 0 there means no port.
    EXPECT_EQ(m.memory().read16(FarPtr{0x40, 4}), 0) << "COM3 absent";
}

TEST(Serial, ProfileGivesPortsAndSpeeds) {
    Machine m;
    ASSERT_EQ(m.serial_ports().size(), 2u);
    // 115200 / 48 is 2400 baud, and 1Ah is 7 data bits, even parity and 1 stop bit.
    EXPECT_EQ(m.serial_ports()[1].divisor(), 0x0030);
    EXPECT_EQ(m.serial_ports()[1].line_control(), 0x1A);
    Machine xt(MachineProfile::xt());
    EXPECT_EQ(xt.serial_ports().size(), 1u);
    // Bits 9 to 11 of the equipment word count the serial ports.
    EXPECT_EQ((xt.memory().read16(FarPtr{0x40, 0x10}) >> 9) & 7, 1) << "equipment word";
}

TEST(Speaker, LogsToneStartLengthAndDivisor) {
    Machine m;
    // B6h sets timer channel 2 to square waves with the count written low byte first, so 40h and
    // 01h make 0140h.
    m.out8(0x43, 0xB6);
    m.out8(0x42, 0x40);
    m.out8(0x42, 0x01);
    const PitClocks start = m.now();
    // The speaker needs both bits: bit 0 opens the timer's gate and bit 1 lets its output through.
    // The other bits of the port are kept.
    m.out8(0x61, m.in8(0x61) | 3);
    m.busy_wait(0xFFFF);
    m.out8(0x42, 0x33);  // a new count while sounding starts a new tone
    m.out8(0x42, 0x05);
    m.busy_wait(100);
    m.out8(0x61, m.in8(0x61) & 0xFC);
    const auto tones = m.speaker().tones();
    ASSERT_EQ(tones.size(), 2u);  // the count changes when its high byte arrives
    EXPECT_EQ(tones[0].divisor, 0x0140);
    EXPECT_GE(tones[0].start, start);
    EXPECT_NEAR(std::chrono::duration<double>(tones[0].length).count(), 0.1, 0.002);
    // The timer's 1193182 Hz input divided by 320 is about 3728.7 Hz.
    EXPECT_NEAR(tones[0].frequency_hz(), 3728.7, 0.1);
    EXPECT_EQ(tones[1].divisor, 0x0533);
    EXPECT_FALSE(m.speaker().sounding());
}

TEST(Speaker, GateAloneMakesNoSound) {
    Machine m;
    m.out8(0x61, 0x01);
    m.busy_wait(1000);
    m.out8(0x61, 0x00);
    EXPECT_TRUE(m.speaker().tones().empty());
}

TEST(Pic, PriorityAndCascade) {
    Pic pic;
    pic.raise(3);
    pic.raise(8);
    pic.raise(1);
    // The master's lines start at vector 08h and the slave's at 70h, so IRQ 1 is 09h, IRQ 8 is 70h
    // and IRQ 3 is 0Bh.
    EXPECT_EQ(pic.acknowledge(), 0x09);
    EXPECT_EQ(pic.acknowledge(), std::nullopt) << "all lower IRQs wait for IRQ 1's EOI";
    pic.write_port(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x70) << "IRQ 8 comes through the cascade before IRQ 3";
    // An IRQ from the slave needs an EOI at each chip. This one ends IRQ 8 on the slave only, and
    // IRQ 3 stays blocked until the master gets its own.
    pic.write_port(0xA0, 0x20);
    EXPECT_EQ(pic.acknowledge(), std::nullopt) << "the master still has IRQ 2 in service";
    pic.write_port(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x0B);
    pic.write_port(0x20, 0x20);
    pic.write_port(0x21, 0x01);  // mask IRQ 0
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), std::nullopt);
    EXPECT_FALSE(pic.could_deliver(0));
    // could_deliver() does not need a request: IRQ 1 has none waiting here, but its line is open.
    EXPECT_TRUE(pic.could_deliver(1));
}

// The priority rules line by line, as the 8259s apply them: each chip goes through its lines
// from 0 up, stops at a line in service, and takes the first one requested and open; the
// master sees the slave's choice on its line 2.
std::optional<int> pending_by_lines(const Pic::State& s) {
    const auto on = [](std::uint16_t bits, int line) { return ((bits >> line) & 1) != 0; };
    const auto chip = [&](int first, const std::optional<int>& cascade) -> std::optional<int> {
        for (int line = first; line < first + 8; ++line) {
            // Service is tested before the request, so a line in service blocks itself as well as
            // those after it. A masked request, by contrast, is passed over and the search goes
            // on.
            if (on(s.in_service, line)) return std::nullopt;
            const bool asked =
                first == 0 && line == 2 ? cascade.has_value() : on(s.requested, line);
            if (asked && !on(s.masked, line)) return first == 0 && line == 2 ? cascade : line;
        }
        return std::nullopt;
    };
    return chip(0, chip(8, std::nullopt));
}

// The seed is fixed, so a failing state comes up again on the next run.
TEST(Pic, AnyStateGivesTheIrqThePriorityRulesName) {
    std::mt19937 rng(99);
    for (int i = 0; i < 20000; ++i) {
        // Sparse bit patterns, so that requests, service and masks meet in every way.
        const auto bits = [&] { return static_cast<std::uint16_t>(rng() & rng() & rng()); };
        Pic pic;
        const Pic::State s{bits(), bits(), bits()};
        pic.restore(s);
        ASSERT_EQ(pic.pending(), pending_by_lines(s))
            << std::hex << "requested " << s.requested << " in service " << s.in_service
            << " masked " << s.masked;
        const int irq = pic.pending_irq();
        if (irq < 0) continue;
        // Taking an IRQ moves it from requested to in service.
        pic.take(irq);
        EXPECT_FALSE(pic.state().requested & (1u << irq));
        EXPECT_TRUE(pic.state().in_service & (1u << irq));
        // A non-specific EOI ends the chip's highest priority in service.
        const bool slave = irq >= 8;
        const unsigned chip = (pic.state().in_service >> (slave ? 8 : 0)) & 0xFF;
        // The chip's byte is not zero here, since take() has just put a line of it in service.
        const int lowest = std::countr_zero(chip) + (slave ? 8 : 0);
        pic.write_port(slave ? 0xA0 : 0x20, 0x20);
        EXPECT_FALSE(pic.state().in_service & (1u << lowest));
    }
}

TEST(Rtc, CmosPortsGiveBcdTimeAndIgnoreImpossibleWrites) {
    Machine m;
    m.out8(0x70, 0x04);
    EXPECT_EQ(m.in8(0x71), 0x09);
    m.out8(0x70, 0x04);
    m.out8(0x71, 0x25);  // 25 o'clock
    // The clock registers hold BCD, so 25h means 25, and the hour stays at 9.
    EXPECT_EQ(m.rtc().time().hour, 9);
    m.out8(0x70, 0x32);
    EXPECT_EQ(m.in8(0x71), 0x19);
    m.out8(0x70, 0x0D);
    // Bit 7 of register 0Dh says that the clock and its memory hold valid data.
    EXPECT_EQ(m.in8(0x71), 0x80);
}

TEST(Video, RetraceStatusToggles) {
    Machine m;
    const std::uint8_t a = m.in8(0x3DA), b = m.in8(0x3DA);
    // Bit 3 is the vertical retrace. It differs between two reads in a row, so a loop that polls
    // for either state comes to an end.
    EXPECT_NE(a & 0x08, b & 0x08);
}

}  // namespace
}  // namespace tsrdesk::platform
