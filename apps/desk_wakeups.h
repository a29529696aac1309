// What wakes the live desk besides keys and signals: another program saving its book, and the
// host's clock being set or changing its offset. The book's file is then looked at only when
// its watch says it may have changed, and the PC's clock compared with the host's only when
// the host's may have parted from it (it was set, the zone's offset changed, the machine lost
// time it was behind) and once a minute besides, instead of both every second.
#pragma once

#include <optional>

#include "apps/host_clock_watch.h"
#include "desk/shell/shell_options.h"
#include "files/file_watch.h"
#include "terminal/live_terminal.h"

namespace tsrdesk::app {

class DeskWakeups {
  public:
    // Once a minute the clocks are compared anyway (the host's may be slewed).
    static constexpr std::chrono::minutes kCompareAnyway{1};

    // Watches the book of `options` (its default place when it names none) and the host's
    // clock on `terminal`, and tells `options` how to ask them. The options are read by the
    // desk later: this object must outlive the desk's run, on `machine`.
    // `clock_shift` is how far the desk's clock is ahead of the host's (a demo clock).
    DeskWakeups(terminal::LiveTerminal& terminal, const platform::Machine& machine,
                shell::ShellOptions& options, std::chrono::seconds clock_shift = {});
    ~DeskWakeups();
    DeskWakeups(const DeskWakeups&) = delete;
    DeskWakeups& operator=(const DeskWakeups&) = delete;

  private:
    bool clocks_may_have_parted();

    terminal::LiveTerminal& terminal_;
    const platform::Machine& machine_;
    std::optional<files::FileWatch> book_;
    HostClockWatch clock_;
    bool clock_moved_ = true;
    std::uint64_t times_lost_seen_ = 0;
    platform::PitClocks next_comparison_{0};
};

}  // namespace tsrdesk::app
