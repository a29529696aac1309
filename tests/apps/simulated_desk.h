// The live desk as `tsrdesk` wires it (the shell on a fresh PC, the live terminal, the book's
// and the host clock's wakeups) on a simulated wall clock: an hour of it passes in moments, and
// the test sees what was drawn when. The host's clock reads the simulated one, from `start` on,
// in a zone of UTC.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "apps/desk_machine.h"
#include "apps/desk_wakeups.h"
#include "cable/scratch_dir.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/shell.h"
#include "terminal/live_terminal.h"
#include "terminal/simulated_clock.h"

namespace tsrdesk::app::testing {

using terminal::WallTime;

class SimulatedDesk {
  public:
    // A desk whose book holds `book` (the lines after the header), started at `start`.
    explicit SimulatedDesk(const platform::CalendarTime& start, const std::string& book = {})
        : start_(start), machine_(boot_desk_machine(start)), origin_(clock.now()) {
        std::ofstream(dir_ / "appointments") << "# tsrdesk appointments 1\n" << book;
        setenv("TERM", "xterm-256color", 1);
        unsetenv("NO_COLOR");
    }

    // The moment `offset` after the start, on the simulated clock.
    [[nodiscard]] WallTime after(std::chrono::nanoseconds offset) const { return origin_ + offset; }
    // What the host's clock reads at the simulated moment `at`.
    [[nodiscard]] platform::CalendarTime host_time(WallTime at) const {
        return platform::CalendarTime::from_sys_seconds(
            start_.to_sys_seconds() +
            std::chrono::floor<std::chrono::seconds>(at - origin_ + host_shift_));
    }
    // The host's clock is set `by` ahead from now on (as after a suspend, with the simulated
    // clock jumped too).
    void shift_host_clock(std::chrono::seconds by) { host_shift_ += by; }

    // Runs the desk until `length` of simulated time has passed (then it is ended as by a
    // signal); false when no pseudo-terminal can be made here. Throws std::logic_error when
    // the desk ends before.
    bool run(std::chrono::nanoseconds length) {
        if (!clock.started()) return false;
        shell::ShellOptions options;
        options.book_file = dir_ / "appointments";
        options.note_file = dir_ / "note";
        options.quiet = true;
        options.cable_plugged = false;
        terminal::LiveTerminal* live = nullptr;
        options.host_clock = [this, &live] {
            return host_time(clock.now() - (live ? live->behind() : WallTime{0}));
        };
        terminal::LiveOptions live_options;
        live_options.quiet = true;
        live_options.clock = &clock;
        live_options.terminal_fd = clock.terminal_fd();
        live_options.type_ahead.own_keys = {shell::keys::kF10, shell::keys::kF1};
        clock.at(after(length), [] { std::raise(SIGTERM); });
        terminal::LiveTerminal terminal(*machine_, live_options);
        live = &terminal;
        const DeskWakeups wakeups(terminal, *machine_, options);
        try {
            shell::run_shell(*machine_, options);
        } catch (const terminal::SessionEnded&) {
            counts_ = terminal.counts();
            return true;
        }
        throw std::logic_error("the desk ended before the run was over");
    }

    // What the live terminal did in the run.
    [[nodiscard]] const terminal::LiveCounts& counts() const { return counts_; }
    [[nodiscard]] platform::Machine& machine() { return *machine_; }
    [[nodiscard]] std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    terminal::testing::SimulatedClock clock;

  private:
    cable::testing::ScratchDir dir_;
    platform::CalendarTime start_;
    std::unique_ptr<platform::Machine> machine_;
    WallTime origin_;
    std::chrono::seconds host_shift_{0};
    terminal::LiveCounts counts_;
};

}  // namespace tsrdesk::app::testing
