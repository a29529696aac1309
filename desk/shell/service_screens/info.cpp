// What the services say about themselves, the screen and the machine.
#include <array>

#include "desk/shell/desk.h"
#include "desk/shell/screens.h"
#include "desk/shell/calls/sysserv_calls.h"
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
    const Desk::InPlace here(desk, kPlace);
    const Calls& calls = desk.calls();
    const ScreenSize size = choose_video_segment(calls);
    const ScreenPos origin = screen_origin(calls);
    const std::uint8_t model = calls.memory().read8(FarPtr{0xF000, 0xFFFE});
    const DosDate date = calls.date();
    const std::vector<std::string> lines{
        "sysserv " + sysserv_version(calls) + " answers INT 61h, uiserv " + uiserv_version(calls) +
            " INT 60h.",
        "Screen " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
            ", text video at " + platform::hex(desk.video().segment(), 4) + "h, origin " +
            std::to_string(origin.row) + ", " + std::to_string(origin.column) + ".",
        "Model byte " + platform::hex(model, 2) + "h: " + std::string(model_name(model)) + ".",
        "SystemDataBlock at segment " + platform::hex(system_data_segment(calls), 4) + "h.",
        "DOS date " + std::to_string(date.year) + "-" + (date.month < 10 ? "0" : "") +
            std::to_string(date.month) + "-" + (date.day < 10 ? "0" : "") +
            std::to_string(date.day) + ".",
        std::string("Scroll Lock on with left Shift held (61h/2Fh): ") +
            (shift_test(calls) ? "yes." : "no."),
    };
    desk.inform("Info", lines);
}

}  // namespace tsrdesk::shell
