// Functions 00h, 02h and 03h: version, and the one application callback of the system.
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

using platform::FarPtr;

void GetVersion(Machine&, Registers& r) {
    r.ds = r.cs;
    r.dx = layout::kVersionText;
}

void SetCallback(Machine& m, Registers& r) {
    const platform::SegmentView data = m.segment(r.cs);
    const std::uint8_t before = data.get(layout::callbackId);
    if (r.dl() != 0xFF) {
        data.set(layout::callbackId, r.dl());
        data.set(layout::callbackSegment, r.es);
        data.set(layout::callbackOffset, r.bx);
    }
    r.set_al(before);
}

// The callback runs as if called far from the dispatcher: it sees AX (AH = 03h), BX, CX, DX,
// SI, DI, DS and ES as the caller of INT 60h set them and leaves its AX, BX, CX, DX, DS and
// ES as the results; the dispatcher gives SI, DI and BP back, IRET the flags.
void CallCallback(Machine& m, Registers& r) {
    const platform::SegmentView data = m.segment(r.cs);
    const std::uint16_t segment = data.get(layout::callbackSegment);
    if (segment == 0x0000) {
        r.ax = 0xFFFF;
        return;
    }
    // The dispatcher's return offset, which the original transfer parks here.
    data.set(layout::callbackReturn, m.memory().read16(r.stack_top()));
    Registers call = r;
    m.far_call(FarPtr{segment, data.get(layout::callbackOffset)}, call);
    r.ax = call.ax;
    r.bx = call.bx;
    r.cx = call.cx;
    r.dx = call.dx;
    r.ds = call.ds;
    r.es = call.es;
}

}  // namespace tsrdesk::uiserv
