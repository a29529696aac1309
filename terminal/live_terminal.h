// The live desk: a machine run at the wall clock's pace on the controlling terminal, its
// screen drawn there, its keyboard fed from there, its speaker heard.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"
#include "terminal/session_ended.h"
#include "terminal/signal_relay.h"
#include "terminal/speaker_sound.h"
#include "terminal/terminal_input.h"
#include "terminal/tty_session.h"
#include "terminal/type_ahead.h"
#include "terminal/wall_clock.h"

namespace tsrdesk::terminal {

struct LiveOptions {
    bool quiet = false;    // --quiet: no sound, no bell
    std::string wav_path;  // --wav FILE: every tone of the session recorded
    // Keys the host handles itself (F12: HostAction::Screenshot); an exception it throws is
    // shown as a notice. Suspend is handled here.
    std::function<void(HostAction)> on_host_action;
    // A key the host takes for itself before the PC gets it (the quit key of `tsrdesk dos`):
    // true when it took the key. It may throw to end the session.
    std::function<bool(const KeyInput&)> on_key;
    std::string title = "tsrdesk";
    // How far virtual time may run ahead of the wall clock before the machine waits. The
    // machine runs in bursts of this length and sleeps between them.
    std::chrono::milliseconds max_lead{250};
    // The lead once nothing has happened for a while (no key, no sound, the screen still):
    // fewer, longer sleeps, while the clock on the screen still turns on time to the second.
    std::chrono::milliseconds idle_lead{1000};
    // The terminal: a descriptor open on it (standard input by default).
    int terminal_fd = 0;
    // How many keys may wait for the PC's typist, and the program's own keys that jump them.
    TypeAheadRules type_ahead;
    // The wall clock that paces the machine; null: the host's.
    WallClock* clock = nullptr;
};

// What the live terminal has done, for measuring it.
struct LiveCounts {
    std::uint64_t sleeps = 0;       // waits in the wall clock that were not over at once
    std::uint64_t frames = 0;       // frames that wrote something to the terminal
    std::uint64_t deep_sleeps = 0;  // sleeps of an idle machine until its next change
    // Times the machine lost time it was behind (the process was stopped, the host slept):
    // its clock stands behind the host's since.
    std::uint64_t times_lost = 0;
};

// A process that the machine exchanges line changes with as they happen: the desk at the other
// end of the printer cable. Both machines keep their own clocks, so while an exchange is under
// way each must keep close to the wall clock, or its waits for the other would last less (or
// more) wall time than they stand for.
struct PeerLink {
    int fd = -1;                    // readable when the peer has sent something, or has gone
    std::function<bool()> pump;     // takes in what came, never blocking; whether anything new did
    std::function<bool()> in_step;  // whether an exchange with the peer is under way now
    // Whether the machine waits for the peer now: since its own last change and the last news
    // it read it has read the peer's lines again, and no news it has not read came. Then it has
    // nothing to do until news or its next event. None: it never does.
    std::function<bool()> waiting;
};

class LiveTerminal final : public platform::HostLink {
  public:
    // Whether standard input and output are terminals.
    static bool available();

    // Takes the terminal (raw mode, alternate screen, the keyboard protocols), draws the first
    // frame and becomes the machine's host. Throws std::runtime_error when the terminal or
    // the recording cannot be set up.
    LiveTerminal(platform::Machine& machine, LiveOptions options = {});
    // Gives everything back: the machine's host, the terminal, the signal handlers.
    ~LiveTerminal() override;
    LiveTerminal(const LiveTerminal&) = delete;
    LiveTerminal& operator=(const LiveTerminal&) = delete;

    // Keeps virtual time within max_lead (idle_lead when idle) of the wall clock, sleeping in
    // poll() on the terminal, the signals and the wakeup descriptors; draws, plays and takes keys.
    // Throws SessionEnded (the terminal already given back) when a signal ends the session.
    void pace(platform::PitClocks now) override;
    // The program waits for a key: time passes (timers, the status line and alarms go on).
    // Once nothing has happened for a while, the machine sleeps until the next moment it can
    // show something new of its own accord (platform::quiet_until: its clocks' next minute, an
    // alarm, a timer) or until a key, a signal or a wakeup descriptor comes; then it runs the
    // time it slept through at once. False once the terminal has hung up.
    bool await_input(platform::Machine& machine) override;

    // How far the machine's virtual time is behind the wall clock now (negative: ahead). The
    // host's clock at the moment the machine stands for is the host's clock now less this.
    [[nodiscard]] WallTime behind() const;

    // `on_readable` runs (from pace) whenever `fd` is readable or hung up; it must read what
    // is there or remove the descriptor. It must not make the machine's time pass. It returns
    // whether what it read may need the machine soon (the machine is then paced as after a
    // key); false lets an idle machine sleep on, as for news of another file in a folder.
    void add_wakeup(int fd, std::function<bool()> on_readable);
    void remove_wakeup(int fd);

    // Paces the machine with `peer` (asked at each look at the wall clock whether it is in
    // step): while it is, a machine that waits for its peer (PeerLink::waiting) is held as soon
    // as its virtual time is ahead of the wall clock, sleeping until the peer brings news (it
    // goes on then, unless it is more than kPeerNewsLead ahead) or until its next event is due;
    // one that works (its answer to news) runs up to kPeerLead ahead; and both run on at full
    // speed while they are behind. A machine that falls further behind than kPeerLag (beyond what
    // it slept through on purpose) loses the difference, as a PC that froze would: caught up at
    // full speed, its waits would end in less wall time than they stand for. At any time, news from
    // the peer ends a sleep.
    void set_peer(PeerLink peer);
    static constexpr std::chrono::milliseconds kPeerLead{2};
    static constexpr std::chrono::milliseconds kPeerNewsLead{20};
    static constexpr std::chrono::milliseconds kPeerLag{20};

    // A short notice: shown in the window title for a few seconds, and on the row under the
    // PC screen when the terminal has one.
    void notify(std::string_view text);
    // The next frame is drawn whole.
    void redraw();

    // What the terminal has done so far.
    [[nodiscard]] const LiveCounts& counts() const { return counts_; }

  private:
    struct Wakeup {
        int fd;
        std::function<bool()> on_readable;
    };

    // At most once each kLookStep of virtual time: the wall clock, input, frames, sleeps.
    void look(platform::PitClocks now);
    void run_due_work(WallTime wall);
    void wait_until(WallTime target);
    // The Esc timeout and the end of a notice; true when the notice ended.
    bool run_timeouts(WallTime wall);
    // Waits up to `timeout` for the terminal, the signals, the peer (unless `with_peer` is
    // false) and the wakeups, and handles what is ready.
    bool poll_once(WallTime timeout, bool with_peer = true);
    // The same in two steps: waits, returning whether anything was ready, then handles it.
    bool wait_ready(WallTime timeout, bool with_peer);
    // Whether it was news: input, a signal, the peer's, or a wakeup whose handler said so.
    bool handle_ready();
    void pace_with_peer(platform::PitClocks now);
    void pump_peer(platform::PitClocks now);
    void take_input(WallTime wall);
    void dispatch(TerminalInput input);
    // A notice for the keys left out, when more were than the notice shows.
    void tell_left_out();
    void handle_signals();
    void suspend();
    // Shows the screen if anything on it changed. A change counts as activity unless
    // `foreseen` (the moment it came was one the machine was expected to show something at),
    // or the machine is still within foreseen_until_.
    void draw(bool foreseen = false);
    void end_with(int signal);
    [[nodiscard]] DisplayTraits traits() const;
    [[nodiscard]] WallTime wall_for(platform::PitClocks virtual_time) const;
    [[nodiscard]] platform::PitClocks virtual_for(WallTime wall) const;
    // A machine further behind the wall clock than `allowed` loses the difference.
    void bound_lag(WallTime wall, platform::PitClocks now, WallTime allowed);
    // The moment an idle machine may sleep until, when it may sleep that way now.
    [[nodiscard]] std::optional<platform::PitClocks> quiet_until() const;
    void sleep_while_quiet();
    // Runs the machine to `target` without holding it back; until `check_before`, a change
    // on the screen or a sound shows that the machine was not as quiet as foreseen.
    void run_unpaced(platform::PitClocks target, platform::PitClocks check_before);
    void check_quiet(platform::PitClocks now);

    platform::Machine& machine_;
    LiveOptions options_;
    WallClock& clock_;
    SignalRelay relay_;
    SpeakerSound sound_;
    TtySession tty_;
    ScreenRenderer renderer_;
    KeyDecoder decoder_;
    platform::Screen screen_;  // as the last frame showed it
    LeftOut left_out_;         // since the last notice ended
    std::size_t told_left_out_ = 0;
    std::vector<Wakeup> wakeups_;
    std::vector<pollfd> ready_;  // what the last wait found
    WallTime wall_origin_;
    platform::PitClocks virtual_origin_;
    platform::PitClocks next_look_{0};
    WallTime next_poll_{0};
    WallTime next_draw_{0};
    WallTime last_activity_{0};  // the last key, sound or change on the screen
    std::optional<WallTime> notice_until_;
    bool input_ended_ = false;
    bool woken_ = false;  // input or the peer's news ended a sleep
    std::optional<PeerLink> peer_;
    bool peer_in_step_ = false;
    WallTime peer_lag_allowed_ = kPeerLag;
    platform::PitClocks next_peer_pump_{0};
    WallTime last_peer_news_{0};
    // While the machine runs unpaced (through the time it slept, or its lead before a sleep).
    std::optional<platform::PitClocks> unpaced_until_;
    platform::PitClocks check_quiet_before_{0};
    platform::PitClocks next_quiet_check_{0};
    platform::PitClocks foreseen_until_{-1};
    // A machine that showed something while it was foreseen quiet does not sleep that way
    // again until then; each time for twice as long.
    WallTime no_deep_sleep_until_{0};
    WallTime no_deep_sleep_for_{std::chrono::minutes(10)};
    LiveCounts counts_;
    bool in_pace_ = false;
    std::optional<int> ended_by_;
};

}  // namespace tsrdesk::terminal
