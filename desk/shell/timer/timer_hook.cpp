// The desk's INT 08h hook.
#include "desk/shell/timer/timer_hook.h"

#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/scoped.h"

namespace tsrdesk::shell {

TimerHook::TimerHook(const Caller& caller, std::function<void()> every_tick,
                     std::function<void()> every_second)
    : every_tick_(std::move(every_tick)),
      every_second_(std::move(every_second)),
      hook_(caller, 0x08, caller.at(layout::kTimerHookEntry),
            [this](Machine& m, Registers& r) { handle(m, r); }) {}

void TimerHook::handle(Machine& m, Registers& r) {
    m.chain(hook_.previous(), r);
    if (working_) return;
    const ScopedFlag working(working_);
    r.set_flag(platform::Flag::Interrupt, true);
    if (every_tick_) every_tick_();
    if (++ticks_ < kTicksPerRound) return;
    ticks_ = 0;
    if (every_second_) every_second_();
}

}  // namespace tsrdesk::shell
