// A key read while a LiveView keeps the view current.
#include "desk/shell/timer/live_key.h"

#include "desk/shell/calls/bios_calls.h"

namespace tsrdesk::shell {

namespace {

constexpr ScreenPos kCursorAway{25, 0};

}  // namespace

std::uint16_t read_key_in_live_view(const Caller& caller, TimerWork& timers,
                                    std::function<void()> redraw) {
    set_cursor(caller, kCursorAway);
    const LiveView view(timers, std::move(redraw));
    return read_key(caller);
}

}  // namespace tsrdesk::shell
