// INT 08h the timer tick, INT 1Ah the clock service, INT 70h the real-time clock interrupt.
#include <array>

#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/machine.h"

namespace tsrdesk::platform::bios {

namespace {

std::uint8_t read_cmos(Machine& m, std::uint8_t index) {
    return m.select_and_in8(0x70, index);
}

void write_cmos(Machine& m, std::uint8_t index, std::uint8_t value) {
    m.out8(0x70, index);
    m.out8(0x71, value);
}

}  // namespace

// INT 08h, IRQ 0: counts the tick at 40:6C, wraps it at midnight and sets 40:70, counts down
// the diskette motor, calls INT 1Ch and only then sends EOI, so INT 1Ch runs with IRQ 0 still
// in service.
void timer_interrupt(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    const SegmentView bda = m.segment(bda::kSegment);
    std::uint32_t ticks = bda.get(bda::kTickCount) + 1;
    if (ticks >= bda::kTicksPerDay) {
        ticks = 0;
        bda.set(bda::kMidnightFlag, std::uint8_t{1});
    }
    bda.set(bda::kTickCount, ticks);
    if (const std::uint8_t motor = bda.get(bda::kMotorCount); motor != 0)
        bda.set(bda::kMotorCount, static_cast<std::uint8_t>(motor - 1));
    m.interrupt(0x1C, r);
    m.out8(0x20, 0x20);
}

// INT 1Ah. AH=00h CX:DX = tick count, AL = midnight flag, which is cleared; 01h tick count =
// CX:DX; 02h CH:CL:DH = clock time (BCD), DL = 0; 03h set the time from CH:CL:DH; 04h CH
// century, CL year, DH month, DL day (BCD); 05h set the date from them; 06h set the alarm to
// CH:CL:DH, CF set if one is set already; 07h reset the alarm. CF is clear after 02h-07h
// unless 06h failed.
void clock_service(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    m.elapse(m.profile().bios_call);
    const SegmentView bda = m.segment(bda::kSegment);
    switch (r.ah()) {
        case 0x00: {
            const std::uint32_t ticks = bda.get(bda::kTickCount);
            r.cx = static_cast<std::uint16_t>(ticks >> 16);
            r.dx = static_cast<std::uint16_t>(ticks);
            r.set_al(bda.get(bda::kMidnightFlag));
            bda.set(bda::kMidnightFlag, std::uint8_t{0});
            return;
        }
        case 0x01:
            bda.set(bda::kTickCount, (static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
            bda.set(bda::kMidnightFlag, std::uint8_t{0});
            return;
        case 0x02: {
            constexpr std::array<std::uint8_t, 3> kTime{Rtc::kHours, Rtc::kMinutes, Rtc::kSeconds};
            std::array<std::uint8_t, 3> time{};
            m.select_and_in8(0x70, kTime, time);
            r.set_ch(time[0]);
            r.set_cl(time[1]);
            r.set_dh(time[2]);
            r.set_dl(0);
            break;
        }
        case 0x03:
            write_cmos(m, Rtc::kHours, r.ch());
            write_cmos(m, Rtc::kMinutes, r.cl());
            write_cmos(m, Rtc::kSeconds, r.dh());
            break;
        case 0x04: {
            constexpr std::array<std::uint8_t, 4> kDate{Rtc::kCentury, Rtc::kYear, Rtc::kMonth,
                                                        Rtc::kDay};
            std::array<std::uint8_t, 4> date{};
            m.select_and_in8(0x70, kDate, date);
            r.set_ch(date[0]);
            r.set_cl(date[1]);
            r.set_dh(date[2]);
            r.set_dl(date[3]);
            break;
        }
        case 0x05:
            write_cmos(m, Rtc::kCentury, r.ch());
            write_cmos(m, Rtc::kYear, r.cl());
            write_cmos(m, Rtc::kMonth, r.dh());
            write_cmos(m, Rtc::kDay, r.dl());
            break;
        case 0x06: {
            const std::uint8_t status_b = read_cmos(m, Rtc::kStatusB);
            if (status_b & Rtc::kAlarmInterruptEnable) {
                m.set_returned_flag(r, Flag::Carry, true);
                return;
            }
            write_cmos(m, Rtc::kAlarmHours, r.ch());
            write_cmos(m, Rtc::kAlarmMinutes, r.cl());
            write_cmos(m, Rtc::kAlarmSeconds, r.dh());
            write_cmos(m, Rtc::kStatusB, status_b | Rtc::kAlarmInterruptEnable);
            m.out8(0xA1, m.in8(0xA1) & 0xFE);  // let IRQ 8 through
            m.out8(0x21, m.in8(0x21) & 0xFB);  // and the cascade
            break;
        }
        case 0x07:
            write_cmos(m, Rtc::kStatusB,
                       read_cmos(m, Rtc::kStatusB) &
                           static_cast<std::uint8_t>(~Rtc::kAlarmInterruptEnable));
            break;
        default:
            return;
    }
    m.set_returned_flag(r, Flag::Carry, false);
}

// INT 70h, IRQ 8. For an alarm it sends EOI to both controllers first and then calls INT 4Ah
// with interrupts enabled, so that a second alarm can reach the alarm program while it still
// handles the first.
void rtc_interrupt(Machine& m, Registers& r) {
    const std::uint8_t flags = read_cmos(m, Rtc::kStatusC);
    m.out8(0xA0, 0x20);
    m.out8(0x20, 0x20);
    if (flags & Rtc::kAlarmFlag) {
        r.set_flag(Flag::Interrupt, true);
        m.interrupt(0x4A, r);
    }
}

}  // namespace tsrdesk::platform::bios
