// The printer-port block transfer between two machines on one timeline, and without a peer.
#include <gtest/gtest.h>

#include "platform/bda.h"
#include "platform/dos.h"
#include "platform/shared_timeline.h"
#include "sysserv_fixture.h"

namespace tsrdesk::sysserv {
namespace {

using testing::SysservMachine;
using namespace platform;

// Function 30h with the data or buffer at a block of its own.
struct TransferSide {
    explicit TransferSide(MachineProfile profile = MachineProfile::at()) : s(std::move(profile)) {}

    SysservMachine s;
    std::uint16_t buffer = *s.machine.dos().allocate(0x1000);
    Registers result;

    void put(const std::vector<std::uint8_t>& bytes) {
        s.machine.memory().write_bytes(FarPtr{buffer, 0}, bytes);
    }
    std::vector<std::uint8_t> got(std::size_t n) {
        return s.machine.memory().read_bytes(FarPtr{buffer, 0}, n);
    }
    std::function<void()> call(std::uint8_t sub, std::uint16_t cx) {
        return [this, sub, cx] {
            result = s.call([&](Registers& r) {
                r.ax = static_cast<std::uint16_t>(0x3000 | sub);
                r.cx = cx;
                r.ds = buffer;
                r.dx = 0;
                r.bx = 0x1234;
            });
        };
    }
};

struct Pair {
    TransferSide sender, receiver;
    ParallelCable cable{sender.s.machine.parallel_ports()[0],
                        receiver.s.machine.parallel_ports()[0]};
};

TEST(Transfer, ThreeBytesArriveAndBothSidesReportDone) {
    Pair p;
    p.sender.put({0x01, 0x02, 0x03});
    run_together(p.sender.s.machine, p.sender.call(0x00, 3), p.receiver.s.machine,
                 p.receiver.call(0x01, 100));
    EXPECT_EQ(p.sender.result.dx, 0x0000);
    EXPECT_EQ(p.receiver.result.dx, 0x0000);
    EXPECT_EQ(p.receiver.result.cx, 3);
    EXPECT_EQ(p.receiver.got(3), (std::vector<std::uint8_t>{0x01, 0x02, 0x03}));
    EXPECT_EQ(p.sender.result.bx, 0x1234);
    EXPECT_EQ(p.sender.s.machine.parallel_ports()[0].data() & 0x02, 0x02)
        << "the clock line ends high";
    EXPECT_EQ(p.receiver.s.machine.parallel_ports()[0].data() & 0x02, 0x02);
}

// Straight after power-on, with no call that set the lines idle first: the BIOS leaves the
// clock lines high, so the first transfer works whichever side starts first and however late
// the other follows within the time-out, on both machine profiles.
TEST(Transfer, TheFirstTransferAfterPowerOnWorksWhicheverSideStartsFirst) {
    struct Case {
        const char* profile;
        bool receiver_first;
        std::chrono::milliseconds gap;
    };
    using std::chrono_literals::operator""ms;
    for (const auto& c :
         {Case{"AT", true, 100ms}, Case{"AT", false, 100ms}, Case{"AT", true, 400ms},
          Case{"AT", false, 400ms}, Case{"XT", true, 100ms}, Case{"XT", false, 400ms}}) {
        const auto profile = [&] {
            return std::string(c.profile) == "XT" ? MachineProfile::xt() : MachineProfile::at();
        };
        TransferSide sender{profile()}, receiver{profile()};
        const ParallelCable cable(sender.s.machine.parallel_ports()[0],
                                  receiver.s.machine.parallel_ports()[0]);
        sender.put({0x01, 0x02, 0x03});
        TransferSide& late = c.receiver_first ? sender : receiver;
        const auto start = [&](TransferSide& side, std::function<void()> call) {
            return [&side, &late, call = std::move(call), gap = c.gap] {
                if (&side == &late) side.s.machine.idle(gap);
                call();
            };
        };
        run_together(sender.s.machine, start(sender, sender.call(0x00, 3)), receiver.s.machine,
                     start(receiver, receiver.call(0x01, 100)));
        const std::string what = std::string(c.profile) +
                                 (c.receiver_first ? ", receiver" : ", sender") + " first, gap " +
                                 std::to_string(c.gap.count()) + " ms";
        EXPECT_EQ(sender.result.dl(), 0x00) << what;
        EXPECT_EQ(receiver.result.dl(), 0x00) << what;
        EXPECT_EQ(receiver.got(3), (std::vector<std::uint8_t>{0x01, 0x02, 0x03})) << what;
    }
}

TEST(Transfer, ALargerBlockWithEveryByteValue) {
    Pair p;
    std::vector<std::uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    p.sender.put(data);
    run_together(p.sender.s.machine, p.sender.call(0x00, 300), p.receiver.s.machine,
                 p.receiver.call(0x01, 300));
    EXPECT_EQ(p.sender.result.dl(), 0x00);
    EXPECT_EQ(p.receiver.result.dl(), 0x00);
    EXPECT_EQ(p.receiver.got(300), data);
}

TEST(Transfer, BufferOneByteShortRefusesTheBlock) {
    Pair p;
    p.sender.put({1, 2, 3, 4});
    run_together(p.sender.s.machine, p.sender.call(0x00, 4), p.receiver.s.machine,
                 p.receiver.call(0x01, 3));
    EXPECT_EQ(p.receiver.result.dl(), 0x01);
    EXPECT_EQ(p.receiver.result.cx, 4) << "the announced length";
    EXPECT_EQ(p.sender.result.dl(), 0x02) << "the sender times out";
}

TEST(Transfer, ACorruptedBitFailsTheCheckOnBothSides) {
    Pair p;
    p.sender.put({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
    // A faulty wire: the sender's data line reads inverted for a few clock edges in the middle
    // of the data bytes.
    ParallelPort& sender_port = p.sender.s.machine.parallel_ports()[0];
    int edges = 0;
    std::uint8_t last = sender_port.data();
    p.receiver.s.machine.parallel_ports()[0].plug([&] {
        const std::uint8_t now = sender_port.data();
        if (now != last) ++edges;
        last = now;
        std::uint8_t status = ParallelCable::status_from_peer(now);
        if (edges >= 90 && edges < 94) status ^= ParallelPort::kSelect;
        return status;
    });
    run_together(p.sender.s.machine, p.sender.call(0x00, 8), p.receiver.s.machine,
                 p.receiver.call(0x01, 8));
    EXPECT_EQ(p.receiver.result.dl(), 0x03);
    EXPECT_EQ(p.sender.result.dl(), 0x03) << "no confirmation came";
}

TEST(Transfer, WithoutAPeerBothSidesGiveUpAfterNineTicks) {
    for (const std::uint8_t sub : {0x00, 0x01}) {
        TransferSide side;
        const PitClocks start = side.s.machine.now();
        side.call(sub, 3)();
        EXPECT_EQ(side.result.dx, 0x0006) << int(sub);
        const double seconds = std::chrono::duration<double>(side.s.machine.now() - start).count();
        EXPECT_NEAR(seconds, 9 / 18.2, 0.1) << int(sub);
    }
}

TEST(Transfer, IdleLinesPauseAndUnknownSubfunctions) {
    struct Case {
        std::uint8_t al;
        std::uint16_t dx;
        double seconds;
    };
    for (const auto& c :
         {Case{0x02, 0x5500, 0.0}, Case{0x03, 0x5500, 0.0}, Case{0x04, 0x5500, 9 / 18.2},
          Case{0x05, 0x5504, 0.0}, Case{0xFF, 0x5504, 0.0}}) {
        SysservMachine s;
        s.machine.parallel_ports()[0].write_port(0x378, 0xFF);
        const PitClocks start = s.machine.now();
        const Registers r = s.call([&](Registers& rr) {
            rr.ax = static_cast<std::uint16_t>(0x3000 | c.al);
            rr.dx = 0x55AA;
        });
        EXPECT_EQ(r.dx, c.dx) << int(c.al);
        EXPECT_NEAR(std::chrono::duration<double>(s.machine.now() - start).count(), c.seconds, 0.06)
            << int(c.al);
        EXPECT_EQ(s.machine.parallel_ports()[0].data(), 0x02) << "the idle byte, AL " << int(c.al);
    }
}

// The 9-tick pause counts ticks, also across midnight and from a count poked beyond a day's,
// which the BIOS wraps to 0 on the next tick.
TEST(Transfer, ThePauseLastsNineTicksWhereverTheCountStands) {
    for (const std::uint32_t start_ticks :
         {std::uint32_t{0}, bda::kTicksPerDay - 3, bda::kTicksPerDay, std::uint32_t{0xFFFFFFF0},
          std::uint32_t{0xFFFFFFFF}}) {
        SysservMachine s;
        s.machine.segment(bda::kSegment).set(bda::kTickCount, start_ticks);
        const PitClocks start = s.machine.now();
        EXPECT_EQ(s.call(0x3004).dl(), 0x00);
        const double ticks = std::chrono::duration<double>(s.machine.now() - start) /
                             std::chrono::duration<double>(kTickLength);
        EXPECT_NEAR(ticks, 9, 1) << std::hex << start_ticks;
    }
}

// With nothing counting ticks, a pause or a wait for the peer can never end: the call faults
// and says why, after a bounded stretch of virtual time, also with two machines together.
TEST(Transfer, WaitsOnAStillTickCountFaultAndSayWhy) {
    struct Case {
        const char* name;
        void (*stop_ticks)(Machine&);
        const char* reason;
    };
    const Case cases[] = {
        {"IRQ 0 masked",
         [](Machine& m) { m.out8(0x21, static_cast<std::uint8_t>(m.in8(0x21) | 1)); }, "masked"},
        {"INT 08h hook that never chains",
         [](Machine& m) {
             m.set_vector(0x08,
                          m.add_host_routine([](Machine& mm, Registers&) { mm.out8(0x20, 0x20); }));
         },
         "does not count the ticks"},
    };
    for (const auto& c : cases)
        for (const std::uint8_t sub : {0x00, 0x01, 0x04}) {
            TransferSide side;
            c.stop_ticks(side.s.machine);
            try {
                side.call(sub, 3)();
                ADD_FAILURE() << c.name << ": no fault for AL=" << int(sub);
            } catch (const UnendingWait& e) {
                EXPECT_NE(std::string(e.what()).find("tick count"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
            EXPECT_LT(side.s.machine.now(), to_pit_clocks(std::chrono::seconds(4))) << c.name;
            EXPECT_EQ(side.s.machine.nesting_depth(), 0);
        }
    Pair p;
    for (Machine* m : {&p.sender.s.machine, &p.receiver.s.machine})
        cases[0].stop_ticks(*m);
    EXPECT_THROW(run_together(p.sender.s.machine, p.sender.call(0x00, 3), p.receiver.s.machine,
                              p.receiver.call(0x01, 100)),
                 UnendingWait);
}

}  // namespace
}  // namespace tsrdesk::sysserv
