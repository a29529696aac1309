// sysserv's image and its installation.
#include "sysserv/sysserv.h"

#include <array>
#include <string_view>

#include "platform/program_image.h"
#include "platform/resident.h"
#include "sysserv/language_tables.h"
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::FarPtr;
using platform::Field;
using platform::ProgramImage;
using platform::resident::Service;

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

constexpr std::uint8_t kPushf = 0x9C;

}  // namespace

std::vector<std::uint8_t> SysServ::image() const {
    using namespace layout;
    ProgramImage image = platform::resident::new_image(kImageEnd);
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
    platform::resident::build_dispatcher(image, kDispatch, kServices);
    platform::resident::put_signature(image, kInt61Entry, "ZEM DS");
    image.put(kTimerHookEntry, kPushf);
    return image.bytes();
}

void SysServ::start(Machine& m, Registers& regs) {
    using namespace layout;
    namespace resident = platform::resident;
    // 1. Address its own segment.
    const std::uint16_t seg = regs.cs;
    const platform::SegmentView data = m.segment(seg);
    resident::add_dispatcher<kDispatch>(m, seg, kServices);
    m.add_routine(FarPtr{seg, kTimerHookEntry}, timer_hook);
    // 2. Vector 61h.
    resident::set_vector(m, regs, 0x61, FarPtr{seg, kInt61Entry});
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
    // 5. Hook the timer, keeping the previous handler.
    resident::hook_vector(m, regs, 0x08, kTimerHookEntry, kOldTimer);
    // 6. Stay resident from the PSP to the end of the SystemDataBlock.
    resident::keep_resident(m, regs, kResidentParagraphs);
}

}  // namespace tsrdesk::sysserv
