// Function 0Fh: the cursor shape as a code: 0 hidden, 1 normal, 2 alternative.
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

std::uint8_t shape_code(std::uint8_t device_flags) {
    if (device_flags & layout::kCursorHidden) return 0;
    return (device_flags & layout::kCursorAlternative) ? 2 : 1;
}

}  // namespace

// 0Fh. AL = 01h sets the shape of code BL (1 normal, 2 alternative, anything else hidden); any
// other AL only reads. BL = the code before the call. A set leaves BH = 00h and CX = 0B0Ch or
// 010Ch (the shape given), or DX = 2500h (hidden: the cursor goes below the screen on page 0,
// its shape untouched).
void cursor_shape(Machine& m, Registers& r) {
    const platform::SegmentView data = m.segment(r.cs);
    const std::uint8_t flags = data.get(layout::deviceFlags);
    const std::uint8_t requested = r.bl();
    r.set_bl(shape_code(flags));
    if (r.al() != 0x01) return;
    r.set_bh(0x00);
    Registers video = r;
    if (requested == 1 || requested == 2) {
        const bool alternative = requested == 2;
        data.set(layout::deviceFlags,
                 static_cast<std::uint8_t>(
                     (flags & ~(layout::kCursorHidden | layout::kCursorAlternative)) |
                     (alternative ? layout::kCursorAlternative : 0)));
        r.cx = alternative ? 0x010C : 0x0B0C;
        video.ax = 0x0100;
        video.cx = r.cx;
    } else {
        data.set(layout::deviceFlags, static_cast<std::uint8_t>(flags | layout::kCursorHidden));
        r.dx = 0x2500;
        video.ax = 0x0200;
        video.bx = 0x0000;
        video.dx = r.dx;
    }
    m.interrupt(0x10, video);
}

}  // namespace tsrdesk::sysserv
