// The live desk on a pseudo-terminal: the terminal given back on signals, faults and suspend,
// resizes, pacing, wakeups, the bell and notices.
#include "terminal/live_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>

#include <cstdlib>
#include <thread>

#include "pty_child.h"
#include "terminal/terminal_modes.h"
#include "virtual_terminal.h"

namespace tsrdesk::terminal {
namespace {

using platform::Machine;
using platform::Registers;
using testing::PtyChild;
using testing::VirtualTerminal;
using namespace std::chrono_literals;

// Drives a machine with a live terminal in a forked child on a pseudo-terminal and judges it from
// the parent by the bytes it writes, its exit status and its terminal settings. Each test gives
// PtyChild a body that calls live_child, which prints "ready " and then runs the scenario. Checks
// made inside the child report through exit codes such as 10 to 15, because a gtest failure
// recorded there would stay in the child. Tests that type or signal wait for "ready" first, and
// take the output's size as a mark so that later searches match only newer bytes.
void teletype(Machine& m, std::string_view text) {
    for (const char c : text) {
        Registers r = m.caller_registers();
        // AH = 0Eh is the BIOS teletype call and AL the character. The cast to unsigned char
        // matters: a negative char would sign-extend and overwrite AH, so C9h would give FFC9h
        // instead of 0EC9h.
        r.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<unsigned char>(c));
        m.interrupt(0x10, r);
    }
}

// Echoes typed characters until Esc.
void echo_keys(Machine& m, LiveTerminal&) {
    for (;;) {
        Registers r = m.caller_registers();
        // AH = 00h of INT 16h waits for a key and returns it in AX, scan code in AH and ASCII in
        // AL.
        r.ax = 0x0000;
        m.interrupt(0x16, r);
        // Esc is scan code 01h with ASCII 1Bh. Returning here lets the child's body finish, so
        // typing Esc is how a test ends a session normally.
        if (r.ax == 0x011B) return;
        // Control characters, and keys whose AL is 0 such as the function keys, are read but not
        // echoed.
        if ((r.ax & 0xFF) >= 0x20) teletype(m, std::string(1, static_cast<char>(r.ax & 0xFF)));
    }
}

// The child's side: a machine that says "ready", on the live terminal, doing `run`.
int live_child(const std::function<void(Machine&, LiveTerminal&)>& run, LiveOptions options) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    unsetenv("COLORTERM");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("PULSE_SERVER");
    unsetenv("XTERM_VERSION");
    Machine m;
    teletype(m, "ready ");
    try {
        LiveTerminal live(m, options);
        run(m, live);
    } catch (const SessionEnded& e) {
        return e.exit_status();
    } catch (const std::exception&) {
        return 3;
    }
    return 0;
}

int live_child(const std::function<void(Machine&, LiveTerminal&)>& run, bool quiet = true,
               std::chrono::milliseconds max_lead = LiveOptions{}.max_lead) {
    LiveOptions options;
    options.quiet = quiet;
    options.max_lead = max_lead;
    return live_child(run, options);
}

// The child's screen as a terminal would show it now.
std::string shown(const PtyChild& child, int row, int column, int count) {
    // Rows come first here, columns first in PtyChild. The whole output is replayed from the
    // start, so this suits children that stayed at 80x25.
    VirtualTerminal term(25, 80);
    term.feed(child.output());
    return term.text(row, column, count);
}

const std::string kEnter = enter_sequence({});
const std::string kLeave = leave_sequence({});

// The child gave the terminal back: the modes undone after the last time they were set, and
// the settings as they were.
void expect_given_back(const PtyChild& child) {
    const std::string& out = child.output();
    // The last entry counts, since a suspended session enters more than once. In enter, leave,
    // enter, the leave in the middle must not pass for the final one.
    const std::size_t entered = out.rfind(kEnter);
    ASSERT_NE(entered, std::string::npos) << "the session never started";
    EXPECT_NE(out.find(kLeave, entered), std::string::npos) << "the modes were not given back";
    VirtualTerminal term(25, 80);
    term.feed(out);
    EXPECT_FALSE(term.alt_screen);
    EXPECT_TRUE(term.cursor_visible);
    const termios now = child.settings();
    const termios& before = child.initial_settings();
    EXPECT_EQ(now.c_lflag, before.c_lflag) << "echo, canonical mode and signals";
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
}

constexpr const char* kNoPty = "no pseudo-terminal can be made here";

TEST(LiveTerminal, SignalsEndTheSessionAndGiveTheTerminalBack) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        PtyChild child(80, 25, [] { return live_child(echo_keys); });
        if (!child.started()) GTEST_SKIP() << kNoPty;
        ASSERT_TRUE(child.wait_for("ready"));
        // The echo proves that the child is in its key loop, so the signal arrives in mid-session
        // and not during start-up.
        child.type("abc");
        ASSERT_TRUE(child.wait_for("abc"));
        child.signal(sig);
        // wait_exit also reports 128 + the signal for a child killed outright, so only the check
        // that follows tells an orderly end from a sudden one.
        EXPECT_EQ(child.wait_exit(), 128 + sig);
        expect_given_back(child);
    }
}

TEST(LiveTerminal, KeysAndPastesKeepTheirOrderAndAreNotLostToAFullBuffer) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal& live) {
            echo_keys(m, live);
            // Typed ahead while the program did not read: kept for it, not beeped away.
            m.idle(1s);
            echo_keys(m, live);
        });
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    ASSERT_TRUE(child.wait_for("ready"));
    // One plain key, a bracketed paste of "bc", another plain key, then the Esc that ends the
    // first echo_keys and starts the idle second.
    child.type("a\x1b[200~bc\x1b[201~d\x1b");
    ASSERT_TRUE(child.wait_for("d"));
    std::this_thread::sleep_for(100ms);  // so that Esc and 0 are not read as Alt+0
    const std::size_t mark = child.output().size();
    // 36 keys, more than the 15 that a PC BIOS keyboard buffer holds.
    child.type("0123456789abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(child.wait_for("z", mark));
    // 6 columns of "ready ", 4 from the first batch and 36 from the second make 46; a lost or
    // swapped key changes the text.
    EXPECT_EQ(shown(child, 0, 0, 46), "ready abcd0123456789abcdefghijklmnopqrstuvwxyz");
    child.type("\x1b");
    EXPECT_EQ(child.wait_exit(), 0);
}

// Keys typed far faster than the typist gives them (a paste without brackets) wait at most a
// few seconds' worth, and the program's own key goes ahead of those that wait: at 30 ms a key,
// 10,000 keys before F10 made it wait five minutes.
TEST(LiveTerminal, AFloodOfKeysIsBoundedAndTheProgramsOwnKeyGoesFirst) {
    PtyChild child(80, 25, [] {
        LiveOptions options;
        options.quiet = true;
        options.type_ahead.own_keys = {0x4400};
        return live_child(
            [](Machine& m, LiveTerminal&) {
                Registers r;
                do {
                    r = m.caller_registers();
                    r.ax = 0x0000;
                    m.interrupt(0x16, r);
                } while (r.ax != 0x4400);
            },
            options);
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    ASSERT_TRUE(child.wait_for("ready"));
    std::string keys(10'000, 'a');
    keys += "\x1b[21~";
    std::size_t sent = 0;
    while (sent < keys.size()) {
        const std::size_t part = std::min<std::size_t>(1024, keys.size() - sent);
        child.type(std::string_view(keys).substr(sent, part));
        sent += part;
        child.read_some(1);
    }
    EXPECT_EQ(child.wait_exit(), 0) << "F10 did not come through within 10 s";
    EXPECT_NE(child.output().find(" typed too fast, "), std::string::npos) << "no notice";
}

// A lone Esc is a key only once its timeout has passed; then it must end the machine's sleep
// as any other key does, not wait until the wall clock has caught up with the lead.
TEST(LiveTerminal, ALoneEscEndsTheSleepAtItsTimeout) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal& live) { echo_keys(m, live); }, true, 3s);
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    ASSERT_TRUE(child.wait_for("ready"));
    const std::size_t mark = child.output().size();
    child.type("w");
    ASSERT_TRUE(child.wait_for("w", mark));
    // The machine has drawn the key and sleeps now, up to 3 s ahead of the wall clock.
    const auto typed = std::chrono::steady_clock::now();
    child.type("\x1b");
    EXPECT_EQ(child.wait_exit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - typed, 1500ms);
}

TEST(LiveTerminal, FaultUnwindingOutOfTheMachineGivesTheTerminalBack) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal&) {
            // The event falls due inside the idle below, so the exception passes through the
            // machine and `live` on its way to live_child. Had it not been thrown, the status
            // would be 0 instead of 3.
            m.schedule(m.now() + platform::to_pit_clocks(100ms),
                       [] { throw std::runtime_error("a fault inside the machine"); });
            m.idle(10s);
        });
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    EXPECT_EQ(child.wait_exit(), 3);
    expect_given_back(child);
}

TEST(LiveTerminal, SuspendGivesTheTerminalBackAndTakesItAgain) {
    PtyChild child(80, 25, [] { return live_child(echo_keys); });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    ASSERT_TRUE(child.wait_for("ready"));
    // Ctrl-Z, then SIGTSTP from outside. A test child's process group has no shell to stop
    // it, so each comes straight back: given back, taken again, drawn whole.
    for (const bool from_keyboard : {true, false}) {
        const std::size_t mark = child.output().size();
        if (from_keyboard)
            child.type("\x1a");
        else
            child.signal(SIGTSTP);
        ASSERT_TRUE(child.wait_for(kLeave, mark));
        // Each search starts where the previous one matched, which proves the order: leave, enter,
        // redraw. Searching from 0 would find the session's first entry and first frame instead.
        const std::size_t left = child.output().find(kLeave, mark);
        ASSERT_TRUE(child.wait_for(kEnter, left));
        ASSERT_TRUE(child.wait_for("ready", child.output().find(kEnter, left)));
    }
    // Keys still reach the machine, and its screen is drawn as it is.
    const std::size_t mark = child.output().size();
    child.type("z");
    ASSERT_TRUE(child.wait_for("z", mark));
    EXPECT_EQ(shown(child, 0, 0, 7), "ready z");
    child.type("\x1b");
    EXPECT_EQ(child.wait_exit(), 0);
    expect_given_back(child);
}

TEST(LiveTerminal, ResizeShowsANoticeUntilTheTerminalIsLargeEnough) {
    PtyChild child(80, 25, [] { return live_child(echo_keys); });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    ASSERT_TRUE(child.wait_for("ready"));
    std::size_t mark = child.output().size();
    child.resize(60, 20);
    ASSERT_TRUE(child.wait_for("at least 80x25", mark));
    mark = child.output().size();
    // Larger than 80x25 both ways. The mark just taken keeps the "ready" drawn before the shrink
    // from counting.
    child.resize(100, 30);
    ASSERT_TRUE(child.wait_for("ready", mark));
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait_exit(), 128 + SIGTERM);
}

TEST(LiveTerminal, VirtualTimeKeepsToTheWallClock) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal&) {
            const auto start = std::chrono::steady_clock::now();
            // With a lead of 250 ms this may return after about 750 ms of real time, which leaves
            // 50 ms above the lower bound.
            m.idle(1s);
            const auto took = std::chrono::steady_clock::now() - start;
            // Within the lead of 250 ms (and some slack for a loaded machine).
            if (took < 700ms) std::exit(10);
            if (took > 5s) std::exit(11);
        });
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    EXPECT_EQ(child.wait_exit(), 0);
}

TEST(LiveTerminal, WakeupDescriptorsEndTheWait) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal& live) {
            int fds[2];
            if (pipe(fds) != 0) std::exit(12);
            bool woken = false;
            live.add_wakeup(fds[0], [&] {
                char c;
                [[maybe_unused]] auto n = read(fds[0], &c, 1);
                woken = true;
                live.remove_wakeup(fds[0]);
                live.notify("woken");
                return true;
            });
            std::thread writer([fd = fds[1]] {
                std::this_thread::sleep_for(100ms);
                [[maybe_unused]] auto n = write(fd, "w", 1);
            });
            for (int i = 0; i < 40 && !woken; ++i)
                m.idle(50ms);
            writer.join();
            if (!woken) std::exit(13);
            m.idle(100ms);
        });
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    EXPECT_EQ(child.wait_exit(), 0);
    EXPECT_NE(child.output().find("\x1b]2;tsrdesk - woken\x07"), std::string::npos);
}

// Idles the machine `steps` times 10 ms and returns how far at most its virtual time ran
// ahead of the wall clock meanwhile.
std::chrono::nanoseconds most_ahead_of_the_wall_clock(Machine& m, int steps) {
    const auto wall_start = std::chrono::steady_clock::now();
    const auto virtual_start = m.now();
    std::chrono::nanoseconds most_ahead{0};
    for (int i = 0; i < steps; ++i) {
        m.idle(10ms);
        const auto ahead =
            std::chrono::duration_cast<std::chrono::nanoseconds>(m.now() - virtual_start) -
            (std::chrono::steady_clock::now() - wall_start);
        most_ahead = std::max(most_ahead, ahead);
    }
    return most_ahead;
}

// While in step with a peer the machine sleeps as soon as it is ahead of the wall clock, so it
// is never further ahead than the step it was asked to idle, instead of the quarter second an
// unpaired desk runs ahead; news from the peer is pumped.
TEST(LiveTerminal, InStepWithAPeerTheMachineKeepsCloseToTheWallClock) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal& live) {
            int fds[2];
            if (pipe2(fds, O_NONBLOCK) != 0) std::exit(12);
            int news = 0;
            live.set_peer(PeerLink{fds[0],
                                   [&] {
                                       char c;
                                       if (read(fds[0], &c, 1) != 1) return false;
                                       ++news;
                                       return true;
                                   },
                                   [] { return true; },
                                   {}});
            std::thread writer([fd = fds[1]] {
                std::this_thread::sleep_for(100ms);
                [[maybe_unused]] auto n = write(fd, "n", 1);
            });
            const auto most_ahead = most_ahead_of_the_wall_clock(m, 50);
            writer.join();
            if (most_ahead > 10ms + 6ms) std::exit(14);
            if (news != 1) std::exit(15);
        });
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    EXPECT_EQ(child.wait_exit(), 0);
}

// A peer that always has news (a program flooding the cable) does not let the machine run
// ahead of the wall clock further than news may take it.
TEST(LiveTerminal, APeerThatFloodsDoesNotCarryTheMachineAhead) {
    PtyChild child(80, 25, [] {
        return live_child([](Machine& m, LiveTerminal& live) {
            int fds[2];
            if (pipe2(fds, O_NONBLOCK) != 0) std::exit(12);
            live.set_peer(PeerLink{fds[0],
                                   [&] {
                                       char bytes[256];
                                       return read(fds[0], bytes, sizeof bytes) > 0;
                                   },
                                   [] { return true; },
                                   {}});
            std::atomic<bool> flooding = true;
            std::thread writer([fd = fds[1], &flooding] {
                const char bytes[64] = {};
                while (flooding)
                    [[maybe_unused]] auto n = write(fd, bytes, sizeof bytes);
            });
            const auto most_ahead = most_ahead_of_the_wall_clock(m, 30);
            flooding = false;
            writer.join();
            if (most_ahead > LiveTerminal::kPeerNewsLead + 10ms) std::exit(14);
        });
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    EXPECT_EQ(child.wait_exit(), 0);
}

TEST(LiveTerminal, BellForATonesWithoutASoundServer) {
    PtyChild child(80, 25, [] {
        return live_child(
            [](Machine& m, LiveTerminal&) {
                // Programs timer channel 2 as a square wave, low byte first: divisor 0533h = 1331,
                // and 1193182 / 1331 is about 896 Hz.
                m.out8(0x43, 0xB6);
                m.out8(0x42, 0x33);
                m.out8(0x42, 0x05);
                // Bits 0 and 1 of port 61h gate the timer and connect the speaker. The other bits
                // are read back and kept, here and when the tone is turned off.
                m.out8(0x61, m.in8(0x61) | 3);
                m.idle(200ms);
                m.out8(0x61, m.in8(0x61) & 0xFC);
                m.idle(100ms);
            },
            false);
    });
    if (!child.started()) GTEST_SKIP() << kNoPty;
    EXPECT_EQ(child.wait_exit(), 0);
    EXPECT_NE(child.output().find('\a'), std::string::npos);
}

}  // namespace
}  // namespace tsrdesk::terminal
