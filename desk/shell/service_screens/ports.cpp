// The serial ports' line settings, as sysserv reads them from the ports (61h/19h).
#include "desk/shell/service_screens/service_screens.h"

#include <array>

#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/screen/places.h"
#include "platform/text_format.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<int, 8> kSpeeds{110, 150, 300, 600, 1200, 2400, 4800, 9600};
constexpr std::array<std::string_view, 1> kHelp{"Any key goes back."};
constexpr Place kPlace{"Any key Back  F10 Quit", "Serial ports", kHelp};

// "9600 bit/s, 8 data bits, no parity, 1 stop bit": the line-settings byte in words.
std::string describe_line_settings(std::uint8_t settings) {
    const int speed = kSpeeds[settings >> 5];
    const int data_bits = 5 + (settings & 0x03);
    const bool two_stop = (settings & 0x04) != 0;
    const std::string parity =
        (settings & 0x08) == 0 ? "no parity" : ((settings & 0x10) ? "even parity" : "odd parity");
    return std::to_string(speed) + " bit/s, " + std::to_string(data_bits) + " data bits, " +
           parity + ", " + (two_stop ? "2 stop bits" : "1 stop bit");
}

}  // namespace

void run_ports(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    std::vector<std::string> lines;
    for (int port = 0; port < 4; ++port) {
        const auto settings = serial_settings(desk.caller(), port);
        std::string line = "COM" + std::to_string(port + 1) + "  ";
        line += settings
                    ? describe_line_settings(*settings) + "  (" + platform::hex(*settings, 2) + "h)"
                    : "not installed";
        lines.push_back(line);
    }
    lines.emplace_back();
    lines.emplace_back("sysserv names speeds up to 9600 bit/s.");
    desk.dialogs().inform("Serial ports", lines);
}

}  // namespace tsrdesk::shell
