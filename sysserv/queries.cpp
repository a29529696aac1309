// Functions 0Dh, 10h, 19h and 2Fh: screen size and video segment, screen origin, serial line
// settings, shift-state test.
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::SegmentView;

std::uint16_t video_segment_for(std::uint8_t mode) {
    if (mode <= 0x03) return 0xB800;
    if (mode == 0x07) return 0xB000;
    return 0x0000;  // graphics modes, modes 08h and above, and any mode with bit 7 set
}

}  // namespace

// 0Dh: AX = DX = 1950h (25 rows, 80 columns); stores the text video segment of the current
// mode and the screen size.
void screen_size(Machine& m, Registers& r) {
    Registers video = r;
    video.ax = 0x0F00;
    m.interrupt(0x10, video);
    const SegmentView data = m.segment(r.cs);
    data.set(layout::videoSegment, video_segment_for(video.al()));
    data.set(layout::screenColumns, std::uint8_t{0x50});
    data.set(layout::screenRows, std::uint8_t{0x19});
    r.ax = 0x1950;
    r.dx = 0x1950;
}

// 10h: DH = originRow, DL = originColumn.
void screen_origin(Machine& m, Registers& r) {
    const SegmentView data = m.segment(r.cs);
    r.set_dh(data.get(layout::originRow));
    r.set_dl(data.get(layout::originColumn));
}

// 19h, DX = port 0-3: AH = 00h and AL = speed code x 20h + line-control bits 4-0, or AH = 80h
// when the port number is too large, the port is not installed, or its divisor is above
// 0417h, 0000h or 0400h (two divisors whose doubling never reaches bit 10).
void serial_line_settings(Machine& m, Registers& r) {
    const auto fail = [&r] { r.set_ah(0x80); };
    if (r.dx > 3) return fail();
    const std::uint16_t base =
        m.memory().read16(platform::FarPtr{0x0040, static_cast<std::uint16_t>(2 * r.dx)});
    if (base == 0) return fail();
    const auto lcr_port = static_cast<std::uint16_t>(base + 3);
    const std::uint8_t lcr = m.in8(lcr_port);
    m.out8(lcr_port, lcr | 0x80);
    const std::uint8_t low = m.in8(base);
    const std::uint8_t high = m.in8(static_cast<std::uint16_t>(base + 1));
    m.out8(lcr_port, lcr);
    std::uint16_t divisor = static_cast<std::uint16_t>((high << 8) | low);
    int doublings = 0;
    if (divisor != 0x0417) {
        if (divisor > 0x0417 || (divisor & 0x03FF) == 0) return fail();
        do {
            divisor = static_cast<std::uint16_t>(divisor << 1);
            ++doublings;
        } while ((divisor & 0x0400) == 0);
    }
    const std::uint8_t line = m.in8(lcr_port);
    r.set_al(static_cast<std::uint8_t>(((doublings & 7) << 5) | (line & 0x1F)));
    r.set_ah(0x00);
}

// 2Fh: AL = BL = 20h when Scroll Lock is on and left Shift is held, else 00h.
void shift_state_test(Machine& m, Registers& r) {
    Registers keyboard = r;
    keyboard.ax = 0x0200;
    m.interrupt(0x16, keyboard);
    const std::uint8_t result = (keyboard.al() & 0x12) == 0x12 ? 0x20 : 0x00;
    r.set_al(result);
    r.set_bl(result);
}

}  // namespace tsrdesk::sysserv
