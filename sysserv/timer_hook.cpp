// The timer hook: sysserv's INT 08h handler, which refreshes the status line on every tick.
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

// INT 08h: the previous handler runs first, as if the interrupt had called it (flags and a
// return address pushed), so the tick is counted and the interrupt acknowledged before the
// status line is refreshed.
void timer_hook(Machine& m, Registers& r) {
    platform::resident::chain_saved(m, r, layout::kOldTimer);
    if (m.segment(r.cs).get(layout::statusEnabled) != 0) refresh_status_line(m, r);
}

}  // namespace tsrdesk::sysserv
