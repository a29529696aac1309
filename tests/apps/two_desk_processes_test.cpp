// Two desks, each the whole `tsrdesk` in a process of its own on a pseudo-terminal of the
// test's, joined by the socket cable and paced to the wall clock: a 4 KiB note goes over, and
// again with one of them killed in the middle of a block, which leaves the other with the
// transfer's time-out result and its note and book as they were. And one desk with a program
// that floods the cable.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "apps/cli.h"
#include "cable/scratch_dir.h"
#include "terminal/pty_child.h"
#include "terminal/virtual_terminal.h"

namespace tsrdesk::app {
namespace {

using namespace std::chrono_literals;
using cable::testing::ScratchDir;
using terminal::testing::PtyChild;
using terminal::testing::VirtualTerminal;

constexpr std::string_view kF10 = "\x1b[21~";

std::string file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string note_of(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text.push_back(static_cast<char>('a' + i * 7 % 26));
    return text;
}

// `tsrdesk --cable SOCKET --book DIR/appointments` on a terminal of its own; its note is
// DIR/note.
class DeskProcess {
  public:
    DeskProcess(const std::filesystem::path& dir, const std::filesystem::path& socket)
        : child_(80, 25, [dir, socket] {
              setenv("TERM", "xterm-256color", 1);
              unsetenv("COLORTERM");
              unsetenv("PULSE_SERVER");
              const std::vector<std::string> args{"--quiet",
                                                  "--cable",
                                                  socket.string(),
                                                  "--book",
                                                  (dir / "appointments").string(),
                                                  "--date",
                                                  "1991-06-03",
                                                  "--time",
                                                  "09:00"};
              return run_command_line(args, std::cout, std::cerr);
          }) {}

    [[nodiscard]] bool started() const { return child_.started(); }

    // Reads the terminal until its screen shows `text`, for up to `limit`.
    bool wait_for(std::string_view text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            feed();
            if (screen().find(text) != std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            child_.read_some(20);
        }
    }
    [[nodiscard]] std::string screen() const {
        std::string rows;
        for (int r = 0; r < 25; ++r)
            rows += term_.text(r, 0, 80) + "\n";
        return rows;
    }
    void type(std::string_view keys) { child_.type(keys); }
    void kill() { child_.signal(SIGKILL); }
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        return child_.wait_exit(limit);
    }
    std::optional<int> quit() {
        type(kF10);
        if (!wait_for("Are you sure")) return std::nullopt;
        type("y");
        return wait_exit(20s);
    }

  private:
    void feed() {
        const std::string& out = child_.output();
        term_.feed(std::string_view(out).substr(fed_));
        fed_ = out.size();
    }

    PtyChild child_;
    VirtualTerminal term_{25, 80};
    std::size_t fed_ = 0;
};

// Two desks joined at a socket in a scratch directory: the receiving one's files in b/, the
// sending one's in a/. The sender's note is 4 KiB.
class TwoDesks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "a");
        std::filesystem::create_directories(dir_ / "b");
        write_file(dir_ / "a" / "note", note + "\n");
    }

    // Starts both desks, the receiver first (it listens), and sets the transfer going.
    void start_transfer() {
        receiver.emplace(dir_ / "b", dir_ / "cable");
        if (!receiver->started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
        ASSERT_TRUE(receiver->wait_for("Transfer")) << receiver->screen();
        sender.emplace(dir_ / "a", dir_ / "cable");
        ASSERT_TRUE(sender->wait_for("Transfer")) << sender->screen();
        receiver->type("t");
        ASSERT_TRUE(receiver->wait_for("Receive  ")) << receiver->screen();
        receiver->type("r");
        ASSERT_TRUE(receiver->wait_for("Waiting for the other desk to send."))
            << receiver->screen();
        sender->type("t");
        ASSERT_TRUE(sender->wait_for("Note to send")) << sender->screen();
        sender->type("n");
    }

    [[nodiscard]] std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    const std::string note = note_of(4096);
    std::optional<DeskProcess> receiver, sender;

  private:
    ScratchDir dir_;
};

TEST_F(TwoDesks, A4KiBNoteGoesOverTheSocket) {
    start_transfer();
    if (IsSkipped()) return;
    ASSERT_TRUE(receiver->wait_for("The note arrived whole: 4,096 characters.", 60s))
        << receiver->screen();
    ASSERT_TRUE(sender->wait_for("kept there now.")) << sender->screen();
    EXPECT_EQ(file(path("b/note")), note + "\n");
    EXPECT_EQ(receiver->quit(), 0);
    EXPECT_EQ(sender->quit(), 0);
}

TEST_F(TwoDesks, OneKilledMidBlockLeavesTheOtherWithTheTimeOutAndItsFilesAsTheyWere) {
    for (const bool kill_sender : {true, false}) {
        SCOPED_TRACE(kill_sender ? "the sender killed" : "the receiver killed");
        const std::string book = "# tsrdesk appointments 1\n1991-06-24 09:30 once Dentist\n";
        for (const char* side : {"a", "b"}) {
            write_file(path(side) / "appointments", book);
        }
        write_file(path("b/note"), "mine\n");
        start_transfer();
        if (IsSkipped()) return;
        // A block has just ended; the data of the next is on its way a quarter second on.
        ASSERT_TRUE(receiver->wait_for("Receiving: 1,024 of 4,096 bytes.", 60s))
            << receiver->screen();
        std::this_thread::sleep_for(250ms);
        DeskProcess& victim = kill_sender ? *sender : *receiver;
        DeskProcess& survivor = kill_sender ? *receiver : *sender;
        victim.kill();
        EXPECT_TRUE(survivor.wait_for("stopped in the middle of a block (result 02h: a time-out"))
            << survivor.screen();
        const std::string side = kill_sender ? "b" : "a";
        EXPECT_EQ(file(path(side) / "note"), kill_sender ? "mine\n" : note + "\n");
        EXPECT_EQ(file(path(side) / "appointments"), book);
        EXPECT_EQ(survivor.quit(), 0);
        receiver.reset();
        sender.reset();
    }
}

// Sends valid line changes to the desk listening at `path` as fast as the socket takes them,
// until it is destroyed.
class CableFlood {
  public:
    explicit CableFlood(const std::filesystem::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot join " << path << ": " << std::strerror(errno);
        thread_ = std::thread([this] {
            std::string changes(64 * 1024, '\0');
            for (std::size_t i = 0; i < changes.size(); ++i)
                changes[i] = static_cast<char>(0x40 | (i & 3));
            while (!stop_) {
                const ssize_t n = ::send(fd_, changes.data(), changes.size(), MSG_NOSIGNAL);
                if (n > 0) sent_ += static_cast<std::size_t>(n);
                if (n < 0 && errno != EAGAIN) return;
                if (n < 0) std::this_thread::sleep_for(100us);
            }
        });
    }
    ~CableFlood() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    CableFlood(const CableFlood&) = delete;
    CableFlood& operator=(const CableFlood&) = delete;

    [[nodiscard]] std::size_t sent() const { return sent_; }

  private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

TEST(DeskAndAFlood, AProgramFloodingTheCableLeavesTheDeskDrawingAndTakingKeys) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "a");
    DeskProcess desk(dir / "a", dir / "cable");
    if (!desk.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(desk.wait_for("Transfer")) << desk.screen();
    const CableFlood flood(dir / "cable");
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (flood.sent() < (8u << 20) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(flood.sent(), 8u << 20) << "the flood did not get going";
    // The desk answers at once; reading until the socket was empty, it took 14 s and more.
    desk.type("t");
    EXPECT_TRUE(desk.wait_for("Note to send", 5s)) << desk.screen();
    desk.type(std::string(kF10));
    EXPECT_TRUE(desk.wait_for("Are you sure", 5s)) << desk.screen();
    desk.type("y");
    EXPECT_EQ(desk.wait_exit(20s), 0);
}

}  // namespace
}  // namespace tsrdesk::app
