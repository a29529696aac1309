// What the services say about themselves, the screen and the machine.
#include "desk/shell/service_screens/service_screens.h"

#include <array>

#include "desk/shell/calls/dos_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/video.h"
#include "platform/text_format.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 1> kHelp{"Any key goes back."};
constexpr Place kPlace{"Any key Back  F10 Quit", "Info", kHelp};

std::string_view model_name(std::uint8_t model) {
    switch (model) {
        case 0xFC:
            return "an AT";
        case 0xFE:
        case 0xFB:
            return "an XT";
        case 0xFF:
            return "a PC";
        default:
            return "another PC";
    }
}

}  // namespace

void run_info(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    const Caller& caller = desk.caller();
    const ScreenSize size = choose_video_segment(caller);
    const ScreenPos origin = screen_origin(caller);
    const std::uint8_t model = caller.memory().read8(FarPtr{0xF000, 0xFFFE});
    const DosDate date = dos_date(caller);
    const std::vector<std::string> lines{
        "sysserv " + sysserv_version(caller) + " answers INT 61h, uiserv " +
            uiserv_version(caller) + " INT 60h.",
        "Screen " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
            ", text video at " + platform::hex(desk.video().segment(), 4) + "h, origin " +
            std::to_string(origin.row) + ", " + std::to_string(origin.column) + ".",
        "Model byte " + platform::hex(model, 2) + "h: " + std::string(model_name(model)) + ".",
        "SystemDataBlock at segment " + platform::hex(system_data_segment(caller), 4) + "h.",
        "DOS date " + std::to_string(date.year) + "-" + (date.month < 10 ? "0" : "") +
            std::to_string(date.month) + "-" + (date.day < 10 ? "0" : "") +
            std::to_string(date.day) + ".",
        std::string("Scroll Lock on with left Shift held (61h/2Fh): ") +
            (shift_test(caller) ? "yes." : "no."),
    };
    desk.dialogs().inform("Info", lines);
}

}  // namespace tsrdesk::shell
