// Blocks between two machines joined by the socket cable, each paced to the wall clock on a
// thread or in a process of its own: both ways, and with the sending process killed part-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "cable/socket_cable.h"
#include "real_time_link.h"
#include "scratch_dir.h"
#include "transfer_desk.h"

namespace tsrdesk::cable {
namespace {

using namespace platform;
using testing::RealTimeLink;
using testing::ScratchDir;
using Desk = testing::TransferDesk;

std::vector<std::uint8_t> pattern(std::size_t n, int seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return bytes;
}

double seconds(PitClocks t) {
    return std::chrono::duration<double>(t).count();
}

// Pumps until each cable has heard its peer's lines; false after 20 s.
bool join(std::initializer_list<SocketCable*> cables) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        bool all = true;
        for (SocketCable* c : cables) {
            c->pump();
            all = all && c->connected();
        }
        if (all) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(SocketTransfer, ABlockEachWayBetweenTwoPacedMachines) {
    ScratchDir dir;
    Desk left, right;
    SocketCable left_cable(left.machine.parallel_ports()[0], dir / "cable");
    SocketCable right_cable(right.machine.parallel_ports()[0], dir / "cable");
    const auto there = pattern(256, 1), back = pattern(200, 2);
    ASSERT_TRUE(join({&left_cable, &right_cable}));
    constexpr std::uint16_t kSecondHalf = 0x8000;  // what goes back is kept apart
    left.put(there);
    right.put(back, kSecondHalf);
    Registers left_sent, left_got, right_got, right_sent;
    std::thread right_side([&] {
        RealTimeLink pacing(right.machine, right_cable);
        right_got = right.call(0x01, 256);
        right_sent = right.call(0x00, 200, kSecondHalf);
    });
    {
        RealTimeLink pacing(left.machine, left_cable);
        left_sent = left.call(0x00, 256);
        left_got = left.call(0x01, 200, kSecondHalf);
    }
    right_side.join();
    EXPECT_EQ(left_sent.dl(), 0x00);
    EXPECT_EQ(right_got.dl(), 0x00);
    EXPECT_EQ(right_got.cx, 256);
    EXPECT_EQ(right.got(256), there);
    EXPECT_EQ(right_sent.dl(), 0x00);
    EXPECT_EQ(left_got.dl(), 0x00);
    EXPECT_EQ(left.got(200, kSecondHalf), back);
}

TEST(SocketTransfer, ASenderKilledPartWayLeavesTheReceiverWithItsTimeOut) {
    ScratchDir dir;
    Desk receiver;
    SocketCable cable(receiver.machine.parallel_ports()[0], dir / "cable");
    const auto block = pattern(4096, 3);
    const pid_t sender = ::fork();
    ASSERT_GE(sender, 0);
    if (sender == 0) {
        // The other desk, in a process of its own, sends until it is killed.
        Desk desk;
        desk.put(block);
        SocketCable its_cable(desk.machine.parallel_ports()[0], dir / "cable");
        if (!join({&its_cable})) ::_exit(1);
        RealTimeLink pacing(desk.machine, its_cable);
        desk.call(0x00, 4096);
        ::_exit(0);
    }
    // The sender's call waits nine ticks for this side's ready byte: start once it has joined.
    ASSERT_TRUE(join({&cable})) << "the sending process never joined";

    RealTimeLink pacing(receiver.machine, cable);
    const PitClocks start = receiver.machine.now();
    PitClocks killed{0};
    receiver.machine.schedule(start + to_pit_clocks(std::chrono::milliseconds(800)), [&] {
        ::kill(sender, SIGKILL);
        killed = receiver.machine.now();
    });
    const Registers r = receiver.call(0x01, 4096);
    int status = 0;
    ::waitpid(sender, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the sender had finished before it was killed";
    EXPECT_EQ(r.dl(), 0x02) << "a time-out after the start byte";
    const double after_kill = seconds(receiver.machine.now() - killed);
    EXPECT_GT(after_kill, 8 / 18.2) << "the nine-tick time-out held";
    EXPECT_LT(after_kill, 11 / 18.2);
    EXPECT_EQ(receiver.got(16), std::vector<std::uint8_t>(block.begin(), block.begin() + 16))
        << "what came before stays in the buffer";
}

}  // namespace
}  // namespace tsrdesk::cable
