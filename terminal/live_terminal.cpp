// Pacing, input, drawing and sound of the live desk.
#include "terminal/live_terminal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/quiet_until.h"
#include "terminal/color_mode.h"
#include "terminal/terminal_modes.h"

namespace tsrdesk::terminal {

namespace {

using platform::kTickLength;
using platform::PitClocks;
using namespace std::chrono_literals;

// Virtual time between two looks at the wall clock: pace() is called for every port access
// and event, and only this often does more than follow the speaker.
constexpr PitClocks kLookStep = platform::to_pit_clocks(2ms);
// While the machine runs without sleeping (catching up), input is read and frames are drawn
// this often.
constexpr WallTime kPollInterval = 10ms;
constexpr WallTime kDrawInterval = 33ms;
constexpr WallTime kNoticeTime = 5s;
// After this long without a key, a sound or a change on the screen, the desk is idle.
constexpr WallTime kIdleAfter = 5s;
// Further behind than this (the process was stopped, the host stalled), the machine loses the
// difference instead of running it all at full speed: the PC's clock falls behind as a PC's
// that froze would, and whatever sets the clock sets it again.
constexpr WallTime kMostLag = 10s;
// While the machine runs through the time it slept, the screen is looked at this often to see
// that it stayed as foreseen.
constexpr PitClocks kQuietCheckStep = platform::to_pit_clocks(5s);
// A machine in step with its peer looks at the cable this often while it runs behind the wall
// clock (ahead of it, the cable wakes its sleep).
constexpr PitClocks kPeerPump = platform::to_pit_clocks(500us);

// Sets a flag for the lifetime of a scope, also when an exception leaves it.
class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool& flag_;
};

}  // namespace

SessionEnded::SessionEnded(int signal)
    : std::runtime_error(std::string("the terminal session ended by signal ") +
                         std::to_string(signal) + " (" + strsignal(signal) + ")"),
      signal_(signal) {}

bool LiveTerminal::available() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

LiveTerminal::LiveTerminal(platform::Machine& machine, LiveOptions options)
    : machine_(machine),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : host_wall_clock()),
      sound_(SoundOptions{options_.quiet, options_.wav_path}),
      tty_(options_.terminal_fd, modes_for_environment(), &relay_),
      renderer_(choose_color_mode(read_color_environment())),
      decoder_(DecoderOptions{tty_.erase_byte()}),
      wall_origin_(clock_.now()),
      virtual_origin_(machine.now()),
      last_activity_(wall_origin_) {
    tty_.write(title_sequence(options_.title));
    renderer_.resize(tty_.size());
    draw();
    tty_.flush(100ms);
    machine_.set_host(this);
}

LiveTerminal::~LiveTerminal() {
    if (machine_.host() == this) machine_.set_host(nullptr);
}

WallTime LiveTerminal::wall_for(PitClocks virtual_time) const {
    return wall_origin_ + std::chrono::duration_cast<WallTime>(virtual_time - virtual_origin_);
}

PitClocks LiveTerminal::virtual_for(WallTime wall) const {
    return virtual_origin_ + std::chrono::duration_cast<PitClocks>(wall - wall_origin_);
}

WallTime LiveTerminal::behind() const {
    return clock_.now() - wall_for(machine_.now());
}

void LiveTerminal::bound_lag(WallTime wall, PitClocks now, WallTime allowed) {
    const WallTime lag = wall - wall_for(now);
    if (lag <= allowed) return;
    wall_origin_ += lag - allowed;
    ++counts_.times_lost;
}

DisplayTraits LiveTerminal::traits() const {
    const bool mono = machine_.video().mode().monochrome;
    return DisplayTraits{mono, mono ? 14 : 8};
}

void LiveTerminal::pace(PitClocks now) {
    if (in_pace_) return;
    if (ended_by_) throw SessionEnded(*ended_by_);
    sound_.follow(machine_.speaker(), now);
    // The run ends at its target, where the caller draws; beyond it (a key waited for on the
    // way) the machine is paced again.
    if (unpaced_until_) {
        if (now <= *unpaced_until_) {
            check_quiet(now);
            PitClocks next = *unpaced_until_;
            if (now < check_quiet_before_) next = std::min(next, next_quiet_check_);
            return machine_.host_wanted_at(next);
        }
        unpaced_until_.reset();
    }
    if (peer_in_step_) pace_with_peer(now);
    if (now >= next_look_) look(now);
    // Between looks only a peer in step needs to hear of every access.
    if (!peer_in_step_) machine_.host_wanted_at(next_look_);
}

void LiveTerminal::look(PitClocks now) {
    next_look_ = now + kLookStep;
    const ScopedFlag pacing(in_pace_);
    const WallTime wall = clock_.now();
    if (!peer_in_step_) bound_lag(wall, now, kMostLag);
    run_due_work(wall);
    peer_in_step_ = peer_ && peer_->in_step();
    if (peer_in_step_) return;
    // Ahead of the wall clock by more than the lead: show the screen, then sleep until the
    // wall clock has caught up or input comes.
    const WallTime due = wall_for(now);
    if (machine_.speaker().sounding()) last_activity_ = wall;
    const WallTime lead = wall - last_activity_ > kIdleAfter ? WallTime(options_.idle_lead)
                                                             : WallTime(options_.max_lead);
    if (due - wall > lead) {
        draw();
        wait_until(due);
    }
}

// The protocol answers every line change, so a machine that waits for its peer has nothing to
// do until the peer's next change (or its own next event: a tick that may end the wait). It
// sleeps as soon as it is ahead of the wall clock, once for each change of the peer's, and its
// answer goes at once.
void LiveTerminal::pace_with_peer(PitClocks now) {
    const ScopedFlag pacing(in_pace_);
    const WallTime wall = clock_.now();
    bound_lag(wall, now, peer_lag_allowed_);
    const WallTime ahead = wall_for(now) - wall;
    if (ahead <= WallTime{0}) {
        if (now >= next_peer_pump_) pump_peer(now);
        return;
    }
    peer_lag_allowed_ = kPeerLag;
    const bool waiting = peer_->waiting && peer_->waiting();
    if (!waiting && ahead <= kPeerLead) return;
    if (ahead > kPeerNewsLead) {
        // News would not let it go on: held until it would, the cable read then.
        poll_once(ahead - kPeerNewsLead, false);
        return;
    }
    if (!waiting) {
        // Its own work, further ahead than the lead: held until the wall clock catches up.
        poll_once(ahead);
        return;
    }
    // Until news or the next event; then it runs through what it slept at full speed. While
    // news came lately, not longer than the time since: a machine taken for waiting that was
    // not (a program that reads the lines twice before it answers) is held no longer than that.
    const PitClocks next = std::min(machine_.events().next_due_or_never(), now + kTickLength);
    const WallTime news_cap = wall + ahead + std::max<WallTime>(kPeerLead, wall - last_peer_news_);
    const WallTime until = std::min(wall_for(std::max(next, now)), news_cap);
    poll_once(until - wall);
    peer_lag_allowed_ = std::max(clock_.now() - wall_for(now), WallTime{0}) + kPeerLag;
}

void LiveTerminal::pump_peer(PitClocks now) {
    next_peer_pump_ = now + kPeerPump;
    if (!peer_->pump()) return;
    woken_ = true;
    last_peer_news_ = clock_.now();
}

void LiveTerminal::set_peer(PeerLink peer) {
    peer_ = std::move(peer);
    peer_in_step_ = false;
}

bool LiveTerminal::await_input(platform::Machine& machine) {
    if (input_ended_) return false;
    if (&machine == &machine_ && quiet_until())
        sleep_while_quiet();
    else
        machine.elapse_to_next_event(platform::kTickLength);
    return !input_ended_ || machine.keyboard().input_pending();
}

std::optional<PitClocks> LiveTerminal::quiet_until() const {
    if (in_pace_ || unpaced_until_ || peer_in_step_ || ended_by_) return std::nullopt;
    if (machine_.speaker().sounding() || decoder_.deadline() || tty_.output_pending())
        return std::nullopt;
    const WallTime wall = clock_.now();
    if (wall - last_activity_ < kIdleAfter || wall < no_deep_sleep_until_) return std::nullopt;
    return platform::quiet_until(machine_);
}

// Nothing can change on the screen until `quiet` without input: the machine runs its idle
// lead at once (what comes just after a minute turns, such as a view drawn on the timer's next
// round, shows with it), draws, and sleeps until the moment it next shows something or input
// comes. Then it runs through the time it slept, and takes the input at the moment it came.
void LiveTerminal::sleep_while_quiet() {
    const PitClocks lead_end =
        virtual_for(clock_.now()) + platform::to_pit_clocks(options_.idle_lead);
    if (machine_.now() < lead_end) {
        run_unpaced(lead_end, PitClocks{0});
        if (!quiet_until()) return;
    }
    const auto quiet = platform::quiet_until(machine_);
    if (!quiet) return;
    draw(true);
    // What it shows at that moment, and in the lead after (the timer's work may take it past
    // the moment the sleep ends at), was foreseen.
    foreseen_until_ = *quiet + platform::to_pit_clocks(options_.idle_lead);
    WallTime wall = clock_.now();
    WallTime until = wall_for(*quiet);
    if (notice_until_) until = std::min(until, *notice_until_);
    ++counts_.deep_sleeps;
    wait_ready(until - wall, true);
    wall = clock_.now();
    const PitClocks from = machine_.now();
    bound_lag(wall, from, std::max(wall_for(*quiet) - wall_for(from), WallTime{0}) + kMostLag);
    run_unpaced(virtual_for(wall), *quiet);
    const bool news = handle_ready();
    run_timeouts(clock_.now());
    draw(!news);
    if (news) last_activity_ = clock_.now();
}

void LiveTerminal::run_unpaced(PitClocks target, PitClocks check_before) {
    if (target <= machine_.now()) return;
    unpaced_until_ = target;
    check_quiet_before_ = check_before;
    next_quiet_check_ = machine_.now() + kQuietCheckStep;
    machine_.elapse(target - machine_.now());
    // The machine may have waited for a key on the way (an alarm's popup), and be paced again.
    unpaced_until_.reset();
}

void LiveTerminal::check_quiet(PitClocks now) {
    if (now >= check_quiet_before_ || now < next_quiet_check_) return;
    next_quiet_check_ = now + kQuietCheckStep;
    if (!machine_.speaker().sounding() && screen_.matches(machine_.memory(), machine_.video()))
        return;
    // Something showed that nothing foresaw (machine code behind a native timer hook):
    // later sleeps keep to the lead, as a machine that is not idle does.
    no_deep_sleep_until_ = clock_.now() + no_deep_sleep_for_;
    no_deep_sleep_for_ *= 2;
    check_quiet_before_ = PitClocks{0};
}

void LiveTerminal::run_due_work(WallTime wall) {
    if (wall >= next_poll_) {
        next_poll_ = wall + kPollInterval;
        poll_once(WallTime{0});
    }
    run_timeouts(wall);
    if (const std::string error = sound_.take_error(); !error.empty()) notify(error);
    if (sound_.take_bell(wall)) tty_.write("\a");
    if (wall >= next_draw_) draw();
}

void LiveTerminal::wait_until(WallTime target) {
    woken_ = false;
    for (;;) {
        const WallTime wall = clock_.now();
        if (wall >= target || woken_) return;
        WallTime until = target;
        if (const auto due = decoder_.deadline()) until = std::min(until, *due);
        if (notice_until_) until = std::min(until, *notice_until_);
        poll_once(until - wall);
        const WallTime after = clock_.now();
        // The screen was drawn and input read just now: the burst that follows needs neither
        // until it has run for a while.
        next_poll_ = after + kPollInterval;
        next_draw_ = after + kDrawInterval;
        if (run_timeouts(after)) draw();
    }
}

bool LiveTerminal::run_timeouts(WallTime wall) {
    if (const auto due = decoder_.deadline(); due && wall >= *due) {
        // A lone Esc becomes a key only here, once its timeout has passed: like a key read
        // at once, it ends the sleep, or it would wait there until the wall clock caught up
        // with the machine's lead (up to a second when idle).
        for (auto& input : decoder_.expire(wall)) {
            dispatch(std::move(input));
            woken_ = true;
            last_activity_ = wall;
        }
        tell_left_out();
    }
    if (!notice_until_ || wall < *notice_until_) return false;
    notice_until_.reset();
    left_out_ = {};
    told_left_out_ = 0;
    tty_.write(title_sequence(options_.title));
    renderer_.set_footer({});
    return true;
}

bool LiveTerminal::poll_once(WallTime timeout, bool with_peer) {
    if (!wait_ready(timeout, with_peer)) return false;
    handle_ready();
    return true;
}

bool LiveTerminal::wait_ready(WallTime timeout, bool with_peer) {
    ready_.clear();
    const short tty_events = static_cast<short>(POLLIN | (tty_.output_pending() ? POLLOUT : 0));
    ready_.push_back(pollfd{input_ended_ ? -1 : tty_.fd(), tty_events, 0});
    ready_.push_back(pollfd{relay_.wake_fd(), POLLIN, 0});
    ready_.push_back(pollfd{peer_ && with_peer ? peer_->fd : -1, POLLIN, 0});
    for (const auto& w : wakeups_)
        ready_.push_back(pollfd{w.fd, POLLIN, 0});
    if (timeout > WallTime{0}) ++counts_.sleeps;
    if (clock_.wait(ready_, timeout) <= 0) {
        ready_.clear();
        return false;
    }
    return true;
}

bool LiveTerminal::handle_ready() {
    if (ready_.empty()) return false;
    const std::vector<pollfd> fds = std::exchange(ready_, {});
    constexpr std::size_t kFirstWakeup = 3;
    if (fds[1].revents != 0) handle_signals();
    // The terminal took the rest of a frame it was slow with: what changed meanwhile follows.
    if ((fds[0].revents & POLLOUT) && tty_.flush()) draw(true);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) take_input(clock_.now());
    if (fds[2].revents != 0) pump_peer(machine_.now());
    bool news = std::any_of(fds.begin(), fds.begin() + kFirstWakeup,
                            [](const pollfd& p) { return (p.revents & ~POLLOUT) != 0; });
    for (std::size_t i = kFirstWakeup; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        // The handler may add or remove wakeups: find it again by its descriptor.
        const auto it = std::find_if(wakeups_.begin(), wakeups_.end(),
                                     [fd = fds[i].fd](const Wakeup& w) { return w.fd == fd; });
        if (it == wakeups_.end()) continue;
        const auto handler = it->on_readable;
        // What woke the desk may need it soon (a book saved by another program, the host's
        // clock set): it is paced as after a key. A sleep at the lead goes on, so that a
        // descriptor that stays readable cannot carry the machine ahead.
        if (!handler()) continue;
        last_activity_ = clock_.now();
        news = true;
    }
    return news;
}

void LiveTerminal::take_input(WallTime wall) {
    std::string bytes;
    const bool alive = tty_.read_input(bytes);
    if (!bytes.empty()) {
        for (auto& input : decoder_.feed(bytes, wall))
            dispatch(std::move(input));
        tell_left_out();
        woken_ = true;
        last_activity_ = wall;
    }
    if (!alive) {
        input_ended_ = true;
        woken_ = true;
    }
}

void LiveTerminal::dispatch(TerminalInput input) {
    // Keys go through the typist's queue, as pasted text does: they keep their order, and a
    // burst of them (a paste without brackets) waits for room in the BIOS buffer instead of
    // overflowing it. The first key of an idle queue is presented at once.
    if (auto* keys = std::get_if<KeyInput>(&input)) {
        if (options_.on_key && options_.on_key(*keys)) return;
        type_key(machine_.keyboard(), *keys, options_.type_ahead, left_out_);
        return;
    }
    if (auto* paste = std::get_if<PasteInput>(&input)) {
        paste->cut_chars += type_paste(machine_.keyboard(), paste->cp437, options_.type_ahead);
        const std::size_t left_out = paste->dropped_chars + paste->cut_chars;
        if (left_out > 0)
            notify("paste: " + std::to_string(left_out) + " character" +
                   (left_out == 1 ? "" : "s") + " left out (" +
                   std::to_string(paste->dropped_chars) + " the PC cannot show, " +
                   std::to_string(paste->cut_chars) + " over the limit)");
        return;
    }
    switch (std::get<HostAction>(input)) {
        case HostAction::Suspend:
            suspend();
            return;
        case HostAction::Screenshot:
            if (!options_.on_host_action) {
                notify("F12: no screenshot is taken here");
                return;
            }
            // A screenshot that fails is told, not the end of the desk.
            try {
                options_.on_host_action(HostAction::Screenshot);
            } catch (const std::exception& e) {
                notify(e.what());
            }
            return;
    }
}

// The counts add up while the notice shows, so that a burst read in many pieces is told whole.
void LiveTerminal::tell_left_out() {
    if (left_out_.over_limit + left_out_.before_own == told_left_out_) return;
    told_left_out_ = left_out_.over_limit + left_out_.before_own;
    notify(left_out_.notice());
}

void LiveTerminal::handle_signals() {
    for (const int signal : relay_.take()) {
        if (SignalRelay::ends_session(signal)) end_with(signal);
        if (signal == SIGTSTP) {
            suspend();
        } else if (signal == SIGCONT) {
            // Stopped and continued from outside: the shell may have changed the terminal.
            tty_.refresh();
            renderer_.resize(tty_.size());
            draw();
        } else if (signal == SIGWINCH) {
            renderer_.resize(tty_.size());
            draw();
        }
    }
}

void LiveTerminal::suspend() {
    tty_.leave();
    SignalRelay::stop_process();
    tty_.enter();
    tty_.write(title_sequence(options_.title));
    decoder_.reset();
    renderer_.resize(tty_.size());
    // The continue signal of our own stop needs nothing more; others are handled.
    for (const int signal : relay_.take()) {
        if (SignalRelay::ends_session(signal)) end_with(signal);
    }
    draw();
}

void LiveTerminal::draw(bool foreseen) {
    const WallTime wall = clock_.now();
    next_draw_ = wall + kDrawInterval;
    // A terminal that has not taken the last frame yet gets no new one: the next frame
    // carries every change.
    if (tty_.output_pending() && !tty_.flush()) return;
    const DisplayTraits shown_as = traits();
    const bool changed = screen_.recapture(machine_.memory(), machine_.video());
    if (!changed && !renderer_.pending(shown_as)) return;
    std::string out;
    renderer_.render(screen_, shown_as, out);
    if (out.empty()) return;
    tty_.write(out);
    ++counts_.frames;
    if (!foreseen && machine_.now() > foreseen_until_) last_activity_ = wall;
}

void LiveTerminal::end_with(int signal) {
    ended_by_ = signal;
    tty_.leave();
    throw SessionEnded(signal);
}

void LiveTerminal::add_wakeup(int fd, std::function<bool()> on_readable) {
    remove_wakeup(fd);
    wakeups_.push_back(Wakeup{fd, std::move(on_readable)});
}

void LiveTerminal::remove_wakeup(int fd) {
    std::erase_if(wakeups_, [fd](const Wakeup& w) { return w.fd == fd; });
}

void LiveTerminal::notify(std::string_view text) {
    tty_.write(title_sequence(options_.title + " - " + std::string(text)));
    renderer_.set_footer(std::string(text));
    notice_until_ = clock_.now() + kNoticeTime;
}

void LiveTerminal::redraw() {
    renderer_.invalidate();
}

}  // namespace tsrdesk::terminal
