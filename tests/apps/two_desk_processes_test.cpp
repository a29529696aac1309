// Two desks, each the whole `tsrdesk` in a process of its own on a pseudo-terminal of the
// test's, joined by the socket cable and paced to the wall clock: a 4 KiB note goes over, and
// again with one of them killed in the middle of a block, which leaves the other with the
// transfer's time-out result and its note and book as they were. And one desk with a program
// that floods the cable.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "cable/scratch_dir.h"
#include "desk_process.h"

namespace tsrdesk::app {
namespace {

using namespace std::chrono_literals;
using cable::testing::ScratchDir;
using testing::DeskProcess;
using testing::file;
using testing::kF10;
using testing::write_file;

std::string note_of(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text.push_back(static_cast<char>('a' + i * 7 % 26));
    return text;
}

// `tsrdesk --cable SOCKET --book DIR/appointments` on a demo clock; its note is DIR/note, and
// the demo's copy of the book lives in DIR too (in_dir).
std::vector<std::string> cable_desk(const std::filesystem::path& dir,
                                    const std::filesystem::path& socket) {
    return {"--quiet", "--cable",    socket.string(), "--book", (dir / "appointments").string(),
            "--date",  "1991-06-03", "--time",        "09:00"};
}
DeskProcess::Environment in_dir(const std::filesystem::path& dir) {
    return {{"TMPDIR", dir.string()}};
}

// Two desks joined at a socket in a scratch directory: the receiving one's files in b/, the
// sending one's in a/. The sender's note is 4 KiB.
class TwoDesks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "a");
        std::filesystem::create_directories(dir_ / "b");
        write_file(dir_ / "a" / "note", note_ + "\n");
    }

    // Starts both desks, the receiver first (it listens), and sets the transfer going.
    void start_transfer() {
        receiver_.emplace(cable_desk(dir_ / "b", dir_ / "cable"), in_dir(dir_ / "b"));
        if (!receiver_->started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
        ASSERT_TRUE(receiver_->wait_for("Transfer")) << receiver_->screen();
        sender_.emplace(cable_desk(dir_ / "a", dir_ / "cable"), in_dir(dir_ / "a"));
        ASSERT_TRUE(sender_->wait_for("Transfer")) << sender_->screen();
        receiver_->type("t");
        ASSERT_TRUE(receiver_->wait_for("Receive  ")) << receiver_->screen();
        receiver_->type("r");
        ASSERT_TRUE(receiver_->wait_for("Waiting for the other desk to send."))
            << receiver_->screen();
        sender_->type("t");
        ASSERT_TRUE(sender_->wait_for("Note to send")) << sender_->screen();
        sender_->type("n");
    }

    [[nodiscard]] std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    const std::string note_ = note_of(4096);
    std::optional<DeskProcess> receiver_, sender_;

  private:
    ScratchDir dir_;
};

TEST_F(TwoDesks, A4KiBNoteGoesOverTheSocket) {
    start_transfer();
    if (IsSkipped()) return;
    ASSERT_TRUE(receiver_->wait_for("The note arrived whole: 4,096 characters.", 60s))
        << receiver_->screen();
    ASSERT_TRUE(sender_->wait_for("kept there now.")) << sender_->screen();
    EXPECT_EQ(file(path("b/note")), note_ + "\n");
    EXPECT_EQ(receiver_->quit(), 0);
    EXPECT_EQ(sender_->quit(), 0);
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
        ASSERT_TRUE(receiver_->wait_for("Receiving: 1,024 of 4,096 bytes.", 60s))
            << receiver_->screen();
        std::this_thread::sleep_for(250ms);
        DeskProcess& victim = kill_sender ? *sender_ : *receiver_;
        DeskProcess& survivor = kill_sender ? *receiver_ : *sender_;
        victim.kill();
        EXPECT_TRUE(survivor.wait_for("stopped in the middle of a block (result 02h: a time-out"))
            << survivor.screen();
        const std::string side = kill_sender ? "b" : "a";
        EXPECT_EQ(file(path(side) / "note"), kill_sender ? "mine\n" : note_ + "\n");
        EXPECT_EQ(file(path(side) / "appointments"), book);
        EXPECT_EQ(survivor.quit(), 0);
        receiver_.reset();
        sender_.reset();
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
                if (n < 0) {
                    ++full_;
                    std::this_thread::sleep_for(100us);
                }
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
    // How often the socket was full: the desk takes in less than comes.
    [[nodiscard]] std::size_t full() const { return full_; }

  private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::atomic<std::size_t> full_{0};
    std::thread thread_;
};

TEST(DeskAndAFlood, AProgramFloodingTheCableLeavesTheDeskDrawingAndTakingKeys) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "a");
    DeskProcess desk(cable_desk(dir / "a", dir / "cable"), in_dir(dir / "a"));
    if (!desk.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(desk.wait_for("Transfer")) << desk.screen();
    const CableFlood flood(dir / "cable");
    // The flood has filled the socket, and keeps it full, with a megabyte or more taken in.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while ((flood.sent() < (1u << 20) || flood.full() < 100) &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(flood.sent(), 1u << 20) << "the flood did not get going";
    EXPECT_GE(flood.full(), 100u) << "the flood did not fill the socket";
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
