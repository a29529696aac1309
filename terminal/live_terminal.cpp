// Pacing, input, drawing and sound of the live desk.
#include "terminal/live_terminal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "terminal/color_mode.h"
#include "terminal/terminal_modes.h"

namespace tsrdesk::terminal {

namespace {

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

// How much of its lead a machine held back for its peer waits to have free before it goes on:
// little just after news (it answers at once, and its answer goes at the wall clock's pace in
// steps of this size), more while nothing comes (news ends the wait anyway).
constexpr WallTime kPeerStepBusy = 10us;
constexpr WallTime kPeerStepQuiet = 2ms;
constexpr WallTime kPeerBusyFor = 2ms;
static_assert(kPeerStepQuiet < LiveTerminal::kPeerLead);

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
      sound_(SoundOptions{options_.quiet, options_.wav_path}),
      tty_(options_.terminal_fd, modes_for_environment(), &relay_),
      renderer_(choose_color_mode(read_color_environment())),
      decoder_(DecoderOptions{tty_.erase_byte()}),
      wall_origin_(wall_now()),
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

DisplayTraits LiveTerminal::traits() const {
    const bool mono = machine_.video().mode().monochrome;
    return DisplayTraits{mono, mono ? 14 : 8};
}

void LiveTerminal::pace(PitClocks now) {
    if (in_pace_) return;
    if (ended_by_) throw SessionEnded(*ended_by_);
    sound_.follow(machine_.speaker(), now);
    if (peer_in_step_) pace_with_peer(now);
    if (now < next_look_) return;
    next_look_ = now + kLookStep;
    const ScopedFlag pacing(in_pace_);
    const WallTime wall = wall_now();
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

void LiveTerminal::pace_with_peer(PitClocks now) {
    const ScopedFlag pacing(in_pace_);
    WallTime wall = wall_now();
    if (const WallTime behind = wall - wall_for(now); behind > kPeerLag)
        wall_origin_ += behind - kPeerLag;
    const WallTime due = wall_for(now);
    if (due - wall <= kPeerLead) {
        if (wall >= next_peer_pump_) pump_peer();
        return;
    }
    // Ahead: held until a step of the lead is free, or until the peer brings news while the
    // lead is within kPeerNewsLead. Without that bound a peer that always has news (a program
    // flooding the cable) would let the machine run minutes ahead of the wall clock.
    const WallTime step = wall - last_peer_news_ < kPeerBusyFor ? kPeerStepBusy : kPeerStepQuiet;
    peer_news_ = false;
    while (due - wall > kPeerLead - step) {
        poll_once(due - wall - (kPeerLead - step));
        if (ended_by_) return;
        wall = wall_now();
        if (peer_news_ && due - wall <= kPeerNewsLead) return;
    }
}

void LiveTerminal::pump_peer() {
    const WallTime wall = wall_now();
    next_peer_pump_ = wall + kPeerPump;
    if (!peer_->pump()) return;
    peer_news_ = true;
    woken_ = true;
    last_peer_news_ = wall;
}

void LiveTerminal::set_peer(PeerLink peer) {
    peer_ = std::move(peer);
    peer_in_step_ = false;
}

bool LiveTerminal::await_input(platform::Machine& machine) {
    if (input_ended_) return false;
    machine.elapse_to_next_event(platform::kTickLength);
    return !input_ended_ || machine.keyboard().input_pending();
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
        const WallTime wall = wall_now();
        if (wall >= target || woken_) return;
        WallTime until = target;
        if (const auto due = decoder_.deadline()) until = std::min(until, *due);
        if (notice_until_) until = std::min(until, *notice_until_);
        poll_once(until - wall);
        const WallTime after = wall_now();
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

bool LiveTerminal::poll_once(WallTime timeout) {
    std::vector<pollfd> fds;
    fds.reserve(3 + wakeups_.size());
    const short tty_events = static_cast<short>(POLLIN | (tty_.output_pending() ? POLLOUT : 0));
    fds.push_back(pollfd{input_ended_ ? -1 : tty_.fd(), tty_events, 0});
    fds.push_back(pollfd{relay_.wake_fd(), POLLIN, 0});
    fds.push_back(pollfd{peer_ ? peer_->fd : -1, POLLIN, 0});
    constexpr std::size_t kFirstWakeup = 3;
    for (const auto& w : wakeups_)
        fds.push_back(pollfd{w.fd, POLLIN, 0});
    const auto ns = std::clamp<std::int64_t>(timeout.count(), 0, 60'000'000'000);
    const timespec wait{static_cast<time_t>(ns / 1'000'000'000),
                        static_cast<long>(ns % 1'000'000'000)};
    const int n = ppoll(fds.data(), fds.size(), &wait, nullptr);
    if (n <= 0) return false;
    if (fds[1].revents != 0) handle_signals();
    // The terminal took the rest of a frame it was slow with: what changed meanwhile follows.
    if ((fds[0].revents & POLLOUT) && tty_.flush()) draw();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) take_input(wall_now());
    if (fds[2].revents != 0) pump_peer();
    for (std::size_t i = kFirstWakeup; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        // The handler may add or remove wakeups: find it again by its descriptor.
        const auto it = std::find_if(wakeups_.begin(), wakeups_.end(),
                                     [fd = fds[i].fd](const Wakeup& w) { return w.fd == fd; });
        if (it == wakeups_.end()) continue;
        const auto handler = it->on_readable;
        handler();
    }
    return true;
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

void LiveTerminal::draw() {
    next_draw_ = wall_now() + kDrawInterval;
    // A terminal that has not taken the last frame yet gets no new one: the next frame
    // carries every change.
    if (tty_.output_pending() && !tty_.flush()) return;
    std::string out;
    renderer_.render(machine_.screen(), traits(), out);
    if (out.empty()) return;
    tty_.write(out);
    last_activity_ = wall_now();
}

void LiveTerminal::end_with(int signal) {
    ended_by_ = signal;
    tty_.leave();
    throw SessionEnded(signal);
}

void LiveTerminal::add_wakeup(int fd, std::function<void()> on_readable) {
    remove_wakeup(fd);
    wakeups_.push_back(Wakeup{fd, std::move(on_readable)});
}

void LiveTerminal::remove_wakeup(int fd) {
    std::erase_if(wakeups_, [fd](const Wakeup& w) { return w.fd == fd; });
}

void LiveTerminal::notify(std::string_view text) {
    tty_.write(title_sequence(options_.title + " - " + std::string(text)));
    renderer_.set_footer(std::string(text));
    notice_until_ = wall_now() + kNoticeTime;
}

void LiveTerminal::redraw() {
    renderer_.invalidate();
}

}  // namespace tsrdesk::terminal
