// sysserv's image and its installation.
#include "sysserv/sysserv.h"

#include <array>
#include <string_view>

#include "platform/program_image.h"
#include "sysserv/language_tables.h"
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::FarPtr;
using platform::Field;
using platform::ProgramImage;

struct Service {
    int function;
    void (*routine)(Machine&, Registers&);
};

// Every function number with a service; all others share the routine that does nothing.
constexpr std::array kServices = {
    Service{0x08, return_zero_bx},
    Service{0x0D, screen_size},
    Service{0x0E, get_set_setting0E},
    Service{0x0F, cursor_shape},
    Service{0x10, screen_origin},
    Service{0x15, play_sound},
    Service{0x16, play_beep},
    Service{0x17, play_beep},
    Service{0x18, sound_switches},
    Service{0x2E, status_line_switch},
    Service{0x19, serial_line_settings},
    Service{0x1E, get_set_flag1E},
    Service{0x1F, get_set_flags1F},
    Service{0x20, get_set_flag20},
    Service{0x22, system_data_segment},
    Service{0x23, get_set_setting23},
    Service{0x28, get_set_language},
    Service{0x29, language_tables},
    Service{0x2C, version_text},
    Service{0x2F, shift_state_test},
    Service{0x30, block_transfer},
};

constexpr std::uint8_t kRet = 0xC3;

}  // namespace

std::vector<std::uint8_t> SysServ::image() const {
    using namespace layout;
    ProgramImage image(kImageEnd);
    image.put(0x100, 0xE9);  // JMP to the installation code
    image.set(setting0E, std::uint8_t{0x01});
    image.set(setting23Low, std::uint8_t{0x01});
    image.set(setting23High, std::uint8_t{0x01});
    image.put_text(kIndicatorLetters, "NUMCAPSCINS");
    struct Indicator {
        std::uint16_t screen_offset, letter_position, cells;
    };
    constexpr Indicator kIndicators[] = {{0x2E, 0, 3}, {0x36, 3, 3}, {0x3E, 6, 2}, {0x44, 8, 3}};
    for (int i = 0; i < 4; ++i) {
        const auto row = static_cast<std::uint16_t>(kIndicatorTable + i * kIndicatorRowBytes);
        image.set(Field<std::uint16_t>{row}, kIndicators[i].screen_offset);
        image.set(Field<std::uint16_t>{static_cast<std::uint16_t>(row + 2)},
                  static_cast<std::uint16_t>(kIndicatorLetters + kIndicators[i].letter_position));
        image.set(Field<std::uint16_t>{static_cast<std::uint16_t>(row + 4)}, kIndicators[i].cells);
    }
    image.put_text(kVersionText, std::string_view("1.020\0", 6));
    for (int lang = 0; lang < kLanguages; ++lang) {
        const auto base = static_cast<std::uint16_t>(kLanguageTables + lang * kLanguageTableBytes);
        const LanguageNames& names = kLanguageNames[static_cast<std::size_t>(lang)];
        image.put_text(base, names.days);
        image.put_text(static_cast<std::uint16_t>(base + kDayNamesBytes), names.months);
        image.put_text(static_cast<std::uint16_t>(base + kDayNamesBytes + kMonthNamesBytes),
                       names.indicators);
    }
    for (int n = 0; n < kDispatchEntries; ++n) {
        std::uint16_t entry = kNoServiceEntry;
        for (const auto& s : kServices)
            if (s.function == n) entry = service_entry(n);
        image.set(Field<std::uint16_t>{static_cast<std::uint16_t>(kDispatchTable + 2 * n)}, entry);
    }
    image.put_text(kHandlerSignature, "ZEM DS");
    image.put(kInt61Entry, 0xFB);      // STI
    image.put(kTimerHookEntry, 0x9C);  // PUSHF
    image.put(kNoServiceEntry, kRet);
    for (const auto& s : kServices)
        image.put(service_entry(s.function), kRet);
    return image.bytes();
}

void SysServ::start(Machine& m, Registers& regs) {
    using namespace layout;
    // 1. Address its own segment.
    const std::uint16_t seg = regs.cs;
    const platform::SegmentView data = m.segment(seg);
    m.add_routine(FarPtr{seg, kInt61Entry}, dispatch);
    m.add_routine(FarPtr{seg, kTimerHookEntry}, timer_hook);
    m.add_routine(FarPtr{seg, kNoServiceEntry}, platform::Routine::nothing());
    for (const auto& s : kServices)
        m.add_routine(FarPtr{seg, service_entry(s.function)}, s.routine);

    // 2. Vector 61h.
    Registers call = regs;
    call.ax = 0x2561;
    call.ds = seg;
    call.dx = kInt61Entry;
    m.interrupt(0x21, call);
    // 3. Status variables and the screen origin.
    data.set(statusEnabled, std::uint8_t{0});
    data.set(lastShiftState, std::uint8_t{0});
    data.set(changedShiftBits, std::uint8_t{0});
    data.set(originColumn, std::uint8_t{0});
    data.set(originRow, std::uint8_t{0});
    // 4. The SystemDataBlock's marks.
    const auto system_data = static_cast<std::uint16_t>(seg + kSystemDataParagraph);
    m.memory().write_bytes(FarPtr{system_data, kSystemDataMark},
                           std::vector<std::uint8_t>{'W', 'D', 'E', 'A', 'C', 'S', 'Z'});
    m.segment(system_data).set(systemDataWord116, std::uint16_t{0});
    m.segment(system_data).set(systemDataWord118, std::uint16_t{0});
    // 5. Keep the previous timer handler.
    call = regs;
    call.ax = 0x3508;
    m.interrupt(0x21, call);
    data.set(oldTimerSegment, call.es);
    data.set(oldTimerOffset, call.bx);
    // 6. Hook the timer.
    call = regs;
    call.ax = 0x2508;
    call.ds = seg;
    call.dx = kTimerHookEntry;
    m.interrupt(0x21, call);
    // 7. Stay resident from the PSP to the end of the SystemDataBlock.
    call = regs;
    call.ax = 0x3100;
    call.dx = kResidentParagraphs;
    m.interrupt(0x21, call);
}

}  // namespace tsrdesk::sysserv
