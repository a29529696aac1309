// The socket cable on its own: who listens and who connects, the lines crossing, a third desk
// turned away, a peer that goes, and the paths it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "cable/socket_cable.h"
#include "platform/machine.h"
#include "scratch_dir.h"

namespace tsrdesk::cable {
namespace {

using platform::Machine;
using testing::ScratchDir;

// What machine `m` reads on select (10h) and paper-out (20h) once it has read every level that
// came before.
int peer_lines(Machine& m) {
    for (int i = 0; i < 4; ++i)
        m.in8(0x379);
    return m.in8(0x379) & 0x30;
}

// A machine waits for its peer once it has read the peer's lines twice with nothing new since
// its own last change; the live terminal lets it sleep until news then. Its own change, news it
// read and news it has not read yet each end the wait.
TEST(SocketCable, WaitingIsTwoReadsWithNothingNew) {
    ScratchDir dir;
    Machine a, b;
    SocketCable first(a.parallel_ports()[0], dir / "cable");
    SocketCable second(b.parallel_ports()[0], dir / "cable");
    first.pump();
    second.pump();
    const auto reads = [&b](int n) {
        for (int i = 0; i < n; ++i)
            b.in8(0x379);
    };
    reads(1);  // the peer's lines, told as it joined: news
    EXPECT_FALSE(second.waiting());
    reads(2);
    EXPECT_TRUE(second.waiting());
    b.out8(0x378, 0x00);  // its own change: it has the peer's answer to wait for first
    EXPECT_FALSE(second.waiting());
    reads(1);
    EXPECT_FALSE(second.waiting()) << "one read may be part of its own work (a BIOS call's)";
    reads(1);
    EXPECT_TRUE(second.waiting());
    a.out8(0x378, 0x01);
    second.pump();
    EXPECT_FALSE(second.waiting()) << "news it has not read";
    reads(1);
    EXPECT_FALSE(second.waiting()) << "news it read";
    reads(2);
    EXPECT_TRUE(second.waiting());
}

TEST(SocketCable, TheFirstListensTheSecondConnectsAndTheLinesCross) {
    ScratchDir dir;
    const auto path = dir / "cable";
    Machine a, b, c;
    auto first = std::make_unique<SocketCable>(a.parallel_ports()[0], path);
    EXPECT_TRUE(first->listening());
    EXPECT_FALSE(first->connected());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner only";

    SocketCable second(b.parallel_ports()[0], path);
    EXPECT_FALSE(second.listening());
    EXPECT_FALSE(second.connected()) << "not before the other side has told its lines";
    EXPECT_EQ(peer_lines(b), 0x00) << "meanwhile nothing is plugged in";
    first->pump();
    second.pump();
    EXPECT_TRUE(first->connected());
    EXPECT_TRUE(second.connected());

    a.out8(0x378, 0x03);
    EXPECT_TRUE(second.pump());
    EXPECT_EQ(peer_lines(b), 0x30) << "data line on select, clock line on paper-out";
    b.out8(0x378, 0x01);
    a.out8(0x378, 0xFE);  // only bits 0 and 1 cross: clock high, data low
    EXPECT_TRUE(first->pump());
    EXPECT_TRUE(second.pump());
    EXPECT_EQ(peer_lines(a), 0x10);
    EXPECT_EQ(peer_lines(b), 0x20);
    EXPECT_FALSE(second.pump()) << "nothing new";

    // A third desk is turned away while the two are joined.
    std::optional<SocketCable> third(std::in_place, c.parallel_ports()[0], path);
    first->pump();
    try {
        third->pump();
        ADD_FAILURE() << "the third desk was not turned away";
    } catch (const CableError& e) {
        EXPECT_NE(std::string(e.what()).find("joined to another desk already"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(third->connected());
    third.reset();

    // The desk that made the socket goes right after a last change of its lines: its peer
    // reads that change, then sees the lines drop, and takes the path over.
    a.out8(0x378, 0x01);
    first.reset();
    EXPECT_TRUE(second.pump());
    EXPECT_EQ(b.in8(0x379) & 0x30, 0x10) << "the change that came before the going";
    EXPECT_EQ(peer_lines(b), 0x00) << "nothing plugged in";
    EXPECT_TRUE(second.listening());
    SocketCable next(c.parallel_ports()[0], path);
    second.pump();
    EXPECT_TRUE(next.pump());
    EXPECT_EQ(peer_lines(c), 0x10) << "b's lines as it left them";
}

// A raw socket of a program that is no desk: joined to `path`, or listening there.
int raw_socket(const std::filesystem::path& path, bool listen) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const auto* at = reinterpret_cast<const sockaddr*>(&address);
    const bool ok = listen ? ::bind(fd, at, sizeof address) == 0 && ::listen(fd, 4) == 0
                           : ::connect(fd, at, sizeof address) == 0;
    if (!ok) ADD_FAILURE() << "raw socket at " << path << ": " << std::strerror(errno);
    return fd;
}

void expect_cable_error(SocketCable& cable, const char* fragment) {
    try {
        cable.pump();
        ADD_FAILURE() << "no error; wanted one with \"" << fragment << "\"";
    } catch (const CableError& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

TEST(SocketCable, AProgramThatSendsWhatNoDeskSendsIsLetGoWithAReason) {
    ScratchDir dir;
    const auto path = dir / "cable";
    Machine a, b;
    SocketCable listening(a.parallel_ports()[0], path);
    // 7Fh is what a listening desk says to a third desk: from a program that joined, it is
    // as foreign as any other byte.
    for (const std::uint8_t foreign : {std::uint8_t{0x00}, std::uint8_t{0x7F}}) {
        const int fd = raw_socket(path, false);
        listening.pump();
        ASSERT_EQ(::send(fd, "\x43", 1, 0), 1);
        ASSERT_EQ(::send(fd, &foreign, 1, 0), 1);
        expect_cable_error(listening, "which no desk sends; it was let go");
        EXPECT_FALSE(listening.connected());
        EXPECT_EQ(peer_lines(a), 0x00) << "nothing plugged in";
        char byte = 0;
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
        ::close(fd);
    }
    SocketCable desk(b.parallel_ports()[0], path);
    listening.pump();
    desk.pump();
    EXPECT_TRUE(listening.connected()) << "the next desk is taken";

    // The side that joined a program that is no desk leaves it and does not join it again.
    const auto other = dir / "other";
    const int listener = raw_socket(other, true);
    Machine c;
    SocketCable joined(c.parallel_ports()[0], other);
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_EQ(::send(peer, "Hi!", 3, 0), 3);
    expect_cable_error(joined, "the cable has left it");
    EXPECT_FALSE(joined.listening());
    EXPECT_FALSE(joined.pump());
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    EXPECT_EQ(::accept(listener, nullptr, nullptr), -1) << "no second try";
    ::close(peer);
    ::close(listener);
}

// Whether the cable's descriptor is readable within `wait`.
bool readable(const SocketCable& cable, int wait_ms) {
    pollfd ready{cable.fd(), POLLIN, 0};
    return ::poll(&ready, 1, wait_ms) == 1;
}

TEST(SocketCable, AFloodIsTakenInABoundedAmountAPumpSoTheDeskLoopGoesOn) {
    ScratchDir dir;
    const auto path = dir / "cable";
    Machine a;
    SocketCable listening(a.parallel_ports()[0], path);
    const int fd = raw_socket(path, false);
    listening.pump();
    // Far more valid line changes than one pump takes: a program that floods the cable.
    std::string flood(64 * 1024, '\0');
    for (std::size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<char>(0x40 | (i & 3));
    ASSERT_EQ(::send(fd, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
    EXPECT_TRUE(listening.pump());
    EXPECT_TRUE(readable(listening, 0)) << "one pump read the whole flood";
    int pumps = 1;
    while (readable(listening, 0) && pumps < 1000) {
        listening.pump();
        ++pumps;
    }
    EXPECT_FALSE(readable(listening, 0)) << "the flood is taken in the end";
    EXPECT_TRUE(listening.connected());
    ::close(fd);
}

TEST(SocketCable, AProgramThatJoinsAndSaysNothingIsLetGoAndTheDeskThatWaitedIsTaken) {
    ScratchDir dir;
    const auto path = dir / "cable";
    Machine a, b;
    constexpr std::chrono::milliseconds kLimit{100};
    SocketCable listening(a.parallel_ports()[0], path, CableOptions{kLimit});
    const int silent = raw_socket(path, false);
    listening.pump();
    // A desk that comes meanwhile waits: it is not turned away on the silent one's account.
    SocketCable desk(b.parallel_ports()[0], path);
    EXPECT_FALSE(listening.pump());
    EXPECT_NO_THROW(desk.pump());
    EXPECT_FALSE(listening.connected());
    EXPECT_FALSE(desk.connected());
    // The cable wakes its loop when the silence has lasted too long, and not before.
    EXPECT_FALSE(readable(listening, 20));
    ASSERT_TRUE(readable(listening, 5000)) << "the silent program holds the cable for ever";
    expect_cable_error(listening, "said nothing for 0.1 s");
    char byte = 0;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 1) << "this side's levels came before";
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "then it was let go";
    ::close(silent);

    ASSERT_TRUE(readable(listening, 1000));
    listening.pump();
    desk.pump();
    EXPECT_TRUE(listening.connected());
    EXPECT_TRUE(desk.connected());
    // A desk tells its lines as it joins, and is kept however long it is quiet after that.
    EXPECT_FALSE(readable(listening, 300));
    EXPECT_NO_THROW(listening.pump());
    EXPECT_TRUE(listening.connected());
}

TEST(SocketCable, ALockHeldByAnotherProgramIsWaitedOnForASecondOnly) {
    ScratchDir dir;
    const auto path = dir / "cable";
    Machine a, b;
    std::optional<SocketCable> first(std::in_place, a.parallel_ports()[0], path);
    SocketCable second(b.parallel_ports()[0], path);
    first->pump();
    second.pump();
    // A program holds the lock; the desk that made the socket goes, and its peer, taking the
    // path over, gives up on the lock instead of freezing.
    const int lock = ::open((path.string() + ".lock").c_str(), O_RDWR);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    first.reset();
    expect_cable_error(second, "has held the lock file");
    EXPECT_FALSE(second.connected());
    ::close(lock);
}

TEST(PeerLines, EveryLevelIsReadOnceInOrderAndRepeatsCollapse) {
    PeerLines lines;
    EXPECT_FALSE(lines.read()) << "nothing said yet";
    lines.arrived(0x02);
    lines.arrived(0x03);  // two changes before the machine looks
    lines.arrived(0x03);
    lines.arrived(0x01);
    EXPECT_EQ(lines.read(), 0x02);
    EXPECT_EQ(lines.read(), 0x03);
    EXPECT_EQ(lines.read(), 0x01);
    EXPECT_EQ(lines.read(), 0x01) << "the last stays";
    lines.arrived(0x00);
    EXPECT_EQ(lines.read(), 0x00) << "read already: the next shows at once";
    for (int i = 0; i < 100; ++i)
        lines.arrived(static_cast<std::uint8_t>(i & 1 ? 0x03 : 0x02));
    EXPECT_EQ(lines.read(), 0x02);
    int reads = 1;
    while (lines.read() != lines.read())
        ++reads;
    EXPECT_LE(reads, static_cast<int>(PeerLines::kMaxWaiting) + 1) << "a flood is bounded";
    lines.forget();
    EXPECT_FALSE(lines.known());
}

TEST(SocketCable, ReplacesAStaleSocketAndRefusesWhatItCannotUse) {
    ScratchDir dir;
    Machine m;
    auto& port = m.parallel_ports()[0];
    {
        // A socket file that nobody listens at, as a desk that died leaves it.
        const auto stale = dir / "stale";
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        SocketCable cable(port, stale);
        EXPECT_TRUE(cable.listening());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "stale")) << "removed by the side that made it";

    std::ofstream(dir / "notes.txt") << "a file";
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::filesystem::path path;
        const char* fragment;
    };
    const Case cases[] = {
        {dir / "notes.txt", "exists and is not a socket"},
        {dir / "folder", "exists and is not a socket"},
        {dir / "missing" / "cable", "check that the directory exists"},
        {dir / std::string(120, 'x'), "bytes long; a socket path takes at most 107"},
        {"", "the socket path is empty"},
    };
    for (const Case& c : cases) {
        try {
            SocketCable cable(port, c.path);
            ADD_FAILURE() << c.path << " was taken";
        } catch (const CableError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(port.plugged()) << "nothing left plugged in after a refusal";

    platform::ParallelLoopbackPlug plug(port);
    EXPECT_THROW(SocketCable(port, dir / "cable"), CableError) << "the port is taken";
}

TEST(SocketCable, TheDefaultPathIsInTheRuntimeDirectory) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> before =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(default_socket_path(), "/run/user/1000/tsrdesk-cable");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_THROW(default_socket_path(), CableError);
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_THROW(default_socket_path(), CableError);
    if (before)
        ::setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace tsrdesk::cable
