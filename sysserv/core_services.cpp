// Functions 08h, 22h and 2Ch: a zero, the SystemDataBlock and the version text.
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

// 08h: BX = 0000h.
void return_zero_bx(Machine&, Registers& r) {
    r.bx = 0;
}

// 22h, AL = 00h: DS = AX = segment of the SystemDataBlock. Any other AL changes nothing.
void system_data_segment(Machine&, Registers& r) {
    if (r.al() != 0x00) return;
    r.ax = static_cast<std::uint16_t>(r.cs + layout::kSystemDataParagraph);
    r.ds = r.ax;
}

// 2Ch: DS:DX = the version text "1.020", zero-terminated, in sysserv's segment.
void version_text(Machine&, Registers& r) {
    r.ds = r.cs;
    r.dx = layout::kVersionText;
}

}  // namespace tsrdesk::sysserv
