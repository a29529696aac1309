// The desk's hook on the timer interrupt 08h. It passes each tick on first, as a hardware
// interrupt hook must: sysserv's status line, the BIOS's tick count and INT 1Ch, and the BIOS's
// end-of-interrupt. Only then, with the interrupt controller free and interrupts enabled, does
// it run the desk's work: so an alarm popup that this work brings up (the book's queue written
// in the minute of its first alarm) can still read the keyboard. A tick that comes while the
// work of the one before still runs passes on without work.
#pragma once

#include <functional>

#include "desk/shell/calls/vector_hook.h"

namespace tsrdesk::shell {

class TimerHook {
  public:
    // About one second of ticks (18.2 a second).
    static constexpr int kTicksPerRound = 18;

    TimerHook(const Caller& caller, std::function<void()> every_tick,
              std::function<void()> every_second);
    void release() { hook_.release(); }

  private:
    void handle(Machine& m, Registers& r);

    std::function<void()> every_tick_;
    std::function<void()> every_second_;
    VectorHook hook_;
    int ticks_ = 0;
    bool working_ = false;
};

}  // namespace tsrdesk::shell
