// The interrupt 61h entry, its dispatch through the table in the image, and the timer hook.
#include "platform/text_format.h"
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

using platform::FarPtr;
using platform::Flag;

// INT 61h. AH = function 00h-34h: the routine named by the dispatch table entry AH runs with
// the caller's registers; AH 35h-FFh returns with every register unchanged. BP always comes
// back as it went in; the caller's flags come back through IRET.
void dispatch(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    const std::uint16_t saved_bp = r.bp;
    const std::uint8_t function = r.ah();
    if (function >= layout::kDispatchEntries) return;
    const std::uint16_t entry = m.memory().read16(
        FarPtr{r.cs, static_cast<std::uint16_t>(layout::kDispatchTable + 2 * function)});
    m.near_call(entry, r);
    r.bp = saved_bp;
}

// INT 08h: the previous handler runs first, as if the interrupt had called it (flags and a
// return address pushed), so the tick is counted and the interrupt acknowledged before the
// status line is refreshed.
void timer_hook(Machine& m, Registers& r) {
    const platform::SegmentView data = m.segment(r.cs);
    const FarPtr previous{data.get(layout::oldTimerSegment), data.get(layout::oldTimerOffset)};
    m.chain(previous, r);
    if (data.get(layout::statusEnabled) != 0) refresh_status_line(m, r);
}

}  // namespace tsrdesk::sysserv
