// DOS's own state for programs: vectors, the DTA, date and time, version, Ctrl-Break
// checking, verify, country, the list of lists, the extended error, file name parsing.
#include <algorithm>

#include "platform/bcd.h"
#include "platform/bda.h"
#include "platform/dos.h"
#include "platform/dos/layouts.h"
#include "platform/machine.h"
#include "platform/memory_map.h"

namespace tsrdesk::platform {

namespace {

namespace L = dos_layout;

constexpr std::uint16_t kCountryUsa = 1;

}  // namespace

void Dos::refresh_date() {
    // DOS asks the BIOS through the vector, as the real one does: whoever read the midnight
    // flag before DOS did has taken the day away.
    Registers r = machine_.running_registers();
    r.ax = 0x0000;
    machine_.interrupt(0x1A, r);
    if (r.al() != 0) date_ += std::chrono::days{1};
}

std::chrono::year_month_day Dos::date() {
    refresh_date();
    return std::chrono::year_month_day{date_};
}

void Dos::get_time(Registers& r) {
    refresh_date();
    const std::uint32_t ticks = machine_.segment(bda::kSegment).get(bda::kTickCount);
    const std::uint64_t hundredths = static_cast<std::uint64_t>(ticks) * 65536 * 100 / kPitHz;
    r.set_ch(static_cast<std::uint8_t>(hundredths / 360000 % 24));
    r.set_cl(static_cast<std::uint8_t>(hundredths / 6000 % 60));
    r.set_dh(static_cast<std::uint8_t>(hundredths / 100 % 60));
    r.set_dl(static_cast<std::uint8_t>(hundredths % 100));
}

// 2Dh: CH:CL:DH hours, minutes, seconds, DL hundredths; AL = 00h, or FFh when out of range.
// The BIOS tick count and the real-time clock both take the time.
void Dos::set_time(Registers& r) {
    if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
        r.set_al(0xFF);
        return;
    }
    const std::uint32_t centiseconds = ((r.ch() * 60u + r.cl()) * 60u + r.dh()) * 100u + r.dl();
    // The inverse of 2Ch's reckoning, rounded up, so that the time read back is the one set.
    constexpr std::uint64_t kPerTick = 65536 * 100;
    const auto ticks = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        (std::uint64_t{centiseconds} * kPitHz + kPerTick - 1) / kPerTick, bda::kTicksPerDay - 1));
    Registers set = r;
    set.ax = 0x0100;
    set.cx = static_cast<std::uint16_t>(ticks >> 16);
    set.dx = static_cast<std::uint16_t>(ticks);
    machine_.interrupt(0x1A, set);
    set = r;
    set.ax = 0x0300;
    set.set_ch(to_bcd(r.ch()));
    set.set_cl(to_bcd(r.cl()));
    set.set_dh(to_bcd(r.dh()));
    set.set_dl(0);
    machine_.interrupt(0x1A, set);
    r.set_al(0x00);
}

// 38h: AL = 00h (or the country code, or FFh with it in BX) fills the 34 bytes at DS:DX with
// the conventions of the United States, the one country this DOS knows; BX = 1. DX = FFFFh
// sets the country: only 1 is taken. Another country is error 2.
void Dos::country_info(Registers& r) {
    const std::uint16_t asked = r.al() == 0xFF ? r.bx : r.al();
    if (asked != 0 && asked != kCountryUsa) {
        set_error(r, DosError::FileNotFound);
        return;
    }
    if (r.dx != 0xFFFF) {
        Memory& mem = machine_.memory();
        const FarPtr at{r.ds, r.dx};
        mem.fill(at, L::kCountryInfoBytes, 0);
        const SegmentView info(mem, at);
        info.set(L::kCountryDateFormat, std::uint16_t{0});
        mem.write8(at.plus(L::kCountryCurrency), '$');
        mem.write8(at.plus(L::kCountryThousands), ',');
        mem.write8(at.plus(L::kCountryDecimal), '.');
        mem.write8(at.plus(L::kCountryDateSeparator), '-');
        mem.write8(at.plus(L::kCountryTimeSeparator), ':');
        info.set(L::kCountryCurrencyFormat, std::uint8_t{0});
        info.set(L::kCountryCurrencyDigits, std::uint8_t{2});
        info.set(L::kCountryTimeFormat, std::uint8_t{0});
        info.set(L::kCountryCaseMap,
                 static_cast<std::uint32_t>(memory_map::kDosSegment) << 16 | kCaseMapEntry);
        mem.write8(at.plus(L::kCountryListSeparator), ',');
    }
    r.bx = kCountryUsa;
    r.ax = kCountryUsa;
    clear_carry(r);
}

// 1Ah DTA = DS:DX; 2Fh ES:BX = DTA; 25h vector AL = DS:DX; 35h ES:BX = vector AL; 29h parse a
// file name (dos_name.h); 2Ah date: CX year, DH month, DL day, AL weekday (0 = Sunday); 2Bh
// set date (AL = 00h, or FFh if invalid; years 1980-2099); 2Ch time: CH:CL:DH hours, minutes,
// seconds, DL hundredths; 2Dh set time; 2Eh verify = AL; 54h AL = verify; 30h version 3.30:
// AL = 3, AH = 30, BH = FFh, BL:CX = 0; 33h AL = 00h get (DL), 01h set (DL), 02h exchange the
// Ctrl-Break check, 05h DL = boot drive (3, C:), other AL = FFh; 34h ES:BX = the InDOS byte;
// 37h AL = 00h DL = switch character "/"; 38h country; 52h ES:BX = the list of lists, the first
// memory block's segment in the word before it; 59h the last error: AX code, BH class, BL
// suggested action, CH locus.
void Dos::system_call(Registers& r) {
    Memory& mem = machine_.memory();
    switch (r.ah()) {
        case 0x1A:
            dta_ = FarPtr{r.ds, r.dx};
            return;
        case 0x2F:
            r.es = dta_.segment;
            r.bx = dta_.offset;
            return;
        case 0x25:
            machine_.set_vector(r.al(), FarPtr{r.ds, r.dx});
            return;
        case 0x35: {
            const FarPtr v = machine_.vector(r.al());
            r.es = v.segment;
            r.bx = v.offset;
            return;
        }
        case 0x29: {
            FarPtr source{r.ds, r.si};
            r.set_al(parse_into_fcb(mem, source, FarPtr{r.es, r.di}, r.al(), 1u << (kDrive + 1)));
            r.si = source.offset;
            return;
        }
        case 0x2A: {
            const std::chrono::year_month_day ymd = date();
            r.cx = static_cast<std::uint16_t>(static_cast<int>(ymd.year()));
            r.set_dh(static_cast<std::uint8_t>(unsigned(ymd.month())));
            r.set_dl(static_cast<std::uint8_t>(unsigned(ymd.day())));
            r.set_al(static_cast<std::uint8_t>(std::chrono::weekday{date_}.c_encoding()));
            return;
        }
        case 0x2B: {
            const std::chrono::year_month_day ymd{
                std::chrono::year{r.cx}, std::chrono::month{r.dh()}, std::chrono::day{r.dl()}};
            if (!ymd.ok() || r.cx < 1980 || r.cx > 2099) {
                r.set_al(0xFF);
                return;
            }
            refresh_date();
            date_ = std::chrono::sys_days{ymd};
            Registers rtc = r;
            rtc.ax = 0x0500;
            rtc.set_ch(to_bcd(r.cx / 100));
            rtc.set_cl(to_bcd(r.cx % 100));
            rtc.set_dh(to_bcd(r.dh()));
            rtc.set_dl(to_bcd(r.dl()));
            machine_.interrupt(0x1A, rtc);
            r.set_al(0x00);
            return;
        }
        case 0x2C:
            get_time(r);
            return;
        case 0x2D:
            set_time(r);
            return;
        case 0x2E:
            verify_ = r.al() != 0;
            return;
        case 0x54:
            r.set_al(verify_ ? 1 : 0);
            return;
        case 0x30:
            r.ax = 0x1E03;
            r.bx = 0xFF00;
            r.cx = 0;
            return;
        case 0x33:
            switch (r.al()) {
                case 0x00:
                    r.set_dl(break_checking_ ? 1 : 0);
                    return;
                case 0x01:
                    break_checking_ = r.dl() != 0;
                    return;
                case 0x02: {
                    const bool was = break_checking_;
                    break_checking_ = r.dl() != 0;
                    r.set_dl(was ? 1 : 0);
                    return;
                }
                case 0x05:
                    r.set_dl(kDrive + 1);
                    return;
                default:
                    r.set_al(0xFF);
                    return;
            }
        case 0x34:
            r.es = memory_map::kDosSegment;
            r.bx = kInDosFlag;
            return;
        case 0x37:
            if (r.al() == 0x00) {
                r.set_dl('/');
                r.set_al(0x00);
            } else if (r.al() == 0x01) {
                r.set_al(0x00);
            } else {
                r.set_al(0xFF);
            }
            return;
        case 0x38:
            country_info(r);
            return;
        case 0x52:
            r.es = memory_map::kDosSegment;
            r.bx = kListOfLists;
            return;
        case 0x59:
            r.ax = static_cast<std::uint16_t>(last_error_.code);
            r.set_bh(last_error_.error_class);
            r.set_bl(last_error_.action);
            r.set_ch(last_error_.locus);
            return;
        default:
            unknown_function(r);
            return;
    }
}

}  // namespace tsrdesk::platform
