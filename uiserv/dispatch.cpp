// The interrupt 60h entry and its dispatch through the table in the image.
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

// INT 60h. AH = 00h-14h: the routine that the dispatch table names for AH runs with the
// caller's registers; 15h-FFh returns at once. SI, DI and BP always come back as the caller
// passed them, the flags through IRET.
void dispatch(Machine& m, Registers& r) {
    r.set_flag(platform::Flag::Interrupt, true);
    const std::uint16_t si = r.si, di = r.di, bp = r.bp;
    const std::uint8_t function = r.ah();
    if (function >= layout::kDispatchEntries) return;
    const std::uint16_t entry = m.memory().read16(
        platform::FarPtr{r.cs, static_cast<std::uint16_t>(layout::kDispatchTable + 2 * function)});
    m.near_call(entry, r);
    r.si = si;
    r.di = di;
    r.bp = bp;
}

}  // namespace tsrdesk::uiserv
