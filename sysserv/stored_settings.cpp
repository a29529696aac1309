// Functions 0Eh, 18h, 1Eh, 1Fh, 20h and 23h: values and flags kept for applications.
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::Field;
using platform::SegmentView;

// Sets or clears `bit` of a flags byte for the values 1 and 0; any other value leaves it.
void write_flag(const SegmentView& data, Field<std::uint8_t> field, std::uint8_t bit,
                unsigned value) {
    const std::uint8_t flags = data.get(field);
    if (value == 0) data.set(field, static_cast<std::uint8_t>(flags & ~bit));
    if (value == 1) data.set(field, static_cast<std::uint8_t>(flags | bit));
}

std::uint8_t flag_value(const SegmentView& data, Field<std::uint8_t> field, std::uint8_t bit) {
    return (data.get(field) & bit) ? 1 : 0;
}

}  // namespace

// 0Eh. AL = 00h reads, any other AL writes DL. DL = the value before the call.
void get_set_setting0E(Machine& m, Registers& r) {
    const SegmentView data = m.segment(r.cs);
    const std::uint8_t before = data.get(layout::setting0E);
    if (r.al() != 0x00) data.set(layout::setting0E, r.dl());
    r.set_dl(before);
}

// 1Eh. AL = 00h: BX = the flag (0 or 1). AL = 01h: BX = 0 clears, 1 sets, other values leave it.
void get_set_flag1E(Machine& m, Registers& r) {
    const SegmentView data = m.segment(r.cs);
    if (r.al() == 0x00) r.bx = flag_value(data, layout::optionFlags, layout::kFlag1E);
    if (r.al() == 0x01) write_flag(data, layout::optionFlags, layout::kFlag1E, r.bx);
}

// 1Fh. AL = 00h: DL = the first flag, DH = the second. AL = 01h writes them from DL and DH
// (0 clears, 1 sets, other values leave the flag).
void get_set_flags1F(Machine& m, Registers& r) {
    const SegmentView data = m.segment(r.cs);
    if (r.al() == 0x00) {
        r.set_dl(flag_value(data, layout::optionFlags, layout::kFlag1FLow));
        r.set_dh(flag_value(data, layout::optionFlags, layout::kFlag1FHigh));
    }
    if (r.al() == 0x01) {
        write_flag(data, layout::optionFlags, layout::kFlag1FLow, r.dl());
        write_flag(data, layout::optionFlags, layout::kFlag1FHigh, r.dh());
    }
}

// 20h. AL = 00h: DL = the flag. AL = 01h writes it from DL (0 clears, 1 sets).
void get_set_flag20(Machine& m, Registers& r) {
    const SegmentView data = m.segment(r.cs);
    if (r.al() == 0x00) r.set_dl(flag_value(data, layout::optionFlags, layout::kFlag20));
    if (r.al() == 0x01) write_flag(data, layout::optionFlags, layout::kFlag20, r.dl());
}

void get_set_byte_pair(Machine& m, Registers& r, Field<std::uint8_t> in_dh,
                       Field<std::uint8_t> in_dl) {
    const SegmentView data = m.segment(r.cs);
    const std::uint8_t high = data.get(in_dh);
    const std::uint8_t low = data.get(in_dl);
    if (r.al() == 0x01) {
        if ((r.dh() & 0x80) == 0) data.set(in_dh, r.dh());
        if ((r.dl() & 0x80) == 0) data.set(in_dl, r.dl());
    }
    r.set_dh(high);
    r.set_dl(low);
}

// 23h. AL = 01h stores DH and DL, each only if its bit 7 is clear. DH, DL = the values before.
void get_set_setting23(Machine& m, Registers& r) {
    get_set_byte_pair(m, r, layout::setting23High, layout::setting23Low);
}

// 18h. Even AL 00h-06h reads a sound switch into DL (01h on, 00h off), odd AL 01h-07h writes
// it from DL (00h off, anything else on): all sounds, click, beep, alarm. AL = 08h: DX =
// setting18; AL = 09h: setting18 = DX (its high byte is the language). AL is not preserved.
void sound_switches(Machine& m, Registers& r) {
    static constexpr std::uint8_t kSwitchBits[] = {layout::kAllSoundsOff, layout::kClickOff,
                                                   layout::kBeepOff, layout::kAlarmOff};
    const SegmentView data = m.segment(r.cs);
    const std::uint8_t sub = r.al();
    if (sub <= 0x07) {
        const std::uint8_t bit = kSwitchBits[sub / 2];
        const std::uint8_t flags = data.get(layout::deviceFlags);
        if (sub % 2 == 0) {
            r.set_dl((flags & bit) ? 0x00 : 0x01);
        } else {
            data.set(layout::deviceFlags,
                     static_cast<std::uint8_t>(r.dl() == 0x00 ? (flags | bit) : (flags & ~bit)));
        }
    } else if (sub == 0x08) {
        r.dx = data.get(layout::setting18);
    } else if (sub == 0x09) {
        data.set(layout::setting18, r.dx);
    }
}

}  // namespace tsrdesk::sysserv
