// The desk's hook on INT 1Ch, the BIOS's call on every timer tick. It passes the tick on to
// the previous handler first, then runs the desk's per-tick work, and once a second its
// slower work (book keeping, saving the note, redrawing panels). The tick runs while the timer
// interrupt is still in service, so the work must be short: nothing here waits.
#pragma once

#include <functional>

#include "desk/shell/vector_hook.h"

namespace tsrdesk::shell {

class TickHook {
  public:
    // About one second of ticks (18.2 a second).
    static constexpr int kTicksPerRound = 18;

    TickHook(const Calls& calls, std::function<void()> every_tick,
             std::function<void()> every_second);
    void release() { hook_.release(); }

  private:
    void handle(Machine& m, Registers& r);

    std::function<void()> every_tick_;
    std::function<void()> every_second_;
    VectorHook hook_;
    int ticks_ = 0;
};

}  // namespace tsrdesk::shell
