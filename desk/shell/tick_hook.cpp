// The desk's INT 1Ch hook.
#include "desk/shell/tick_hook.h"

#include "desk/shell/layout.h"

namespace tsrdesk::shell {

TickHook::TickHook(const Calls& calls, std::function<void()> every_tick,
                   std::function<void()> every_second)
    : every_tick_(std::move(every_tick)),
      every_second_(std::move(every_second)),
      hook_(calls, 0x1C, calls.at(layout::kTickHookEntry),
            [this](Machine& m, Registers& r) { handle(m, r); }) {}

void TickHook::handle(Machine& m, Registers& r) {
    m.chain(hook_.previous(), r);
    if (every_tick_) every_tick_();
    if (++ticks_ < kTicksPerRound) return;
    ticks_ = 0;
    if (every_second_) every_second_();
}

}  // namespace tsrdesk::shell
