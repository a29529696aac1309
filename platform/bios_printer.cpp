// INT 17h: the printer service on the parallel ports listed at 40:08.
#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/machine.h"

namespace tsrdesk::platform::bios {

namespace {

// The status the BIOS reports: ACK and ERROR flipped to positive logic, bits 2-0 zero.
std::uint8_t printer_status(Machine& m, std::uint16_t base) {
    return static_cast<std::uint8_t>((m.in8(static_cast<std::uint16_t>(base + 1)) & 0xF8) ^ 0x48);
}

}  // namespace

// INT 17h, printer DX (0-2). AH=00h puts AL on the data lines and strobes it; 01h initialises
// the printer; 02h reads the status. Each returns the status in AH; the BUSY line of the
// transfer cable is not connected, so nothing ever waits or times out. A printer number with
// no port returns with every register unchanged.
void printer_service(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    m.elapse(m.profile().bios_call);
    if (r.dx >= 3) return;
    const std::uint16_t base = m.segment(bda::kSegment).get(bda::printer_base(r.dx));
    if (base == 0) return;
    const auto control = static_cast<std::uint16_t>(base + 2);
    switch (r.ah()) {
        case 0x00:
            m.out8(base, r.al());
            m.out8(control, 0x0D);  // strobe high
            m.out8(control, 0x0C);
            break;
        case 0x01:
            m.out8(control, 0x08);  // init low
            m.elapse(to_pit_clocks(std::chrono::microseconds(100)));
            m.out8(control, 0x0C);
            break;
        case 0x02:
            break;
        default:
            return;
    }
    r.set_ah(printer_status(m, base));
}

}  // namespace tsrdesk::platform::bios
