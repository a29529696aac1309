// tsrdesk: boots a machine headless, loads the resident programs built so far and prints the
// final 80x25 screen as text.
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include "platform/machine.h"
#include "platform/text_format.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace {

using tsrdesk::platform::Machine;
using tsrdesk::platform::Registers;

// Writes a line through DOS, as a program at the prompt would.
void print_line(Machine& machine, std::string_view text) {
    for (const char c : text) {
        Registers r = machine.caller_registers();
        r.set_ah(0x02);
        r.set_dl(static_cast<std::uint8_t>(c));
        machine.interrupt(0x21, r);
    }
}

int run() {
    Machine machine;
    print_line(machine, "tsrdesk PC/AT, 640 KiB, DOS ready\r\n");
    const auto sysserv = machine.load(std::make_unique<tsrdesk::sysserv::SysServ>());
    Registers version = machine.caller_registers();
    version.ax = 0x2C00;
    machine.interrupt(0x61, version);
    print_line(machine, "sysserv " + machine.memory().read_string({version.ds, version.dx}) +
                            " resident at segment " + tsrdesk::platform::hex(sysserv.psp, 4) +
                            "h, interrupt 61h\r\n");
    machine.load(std::make_unique<tsrdesk::uiserv::UiServ>());
    print_line(machine, "uiserv 1.020 resident, interrupt 60h\r\n");
    // A double frame from uiserv, to show that the services answer.
    Registers box = machine.caller_registers();
    box.ax = 0x0901;
    box.dx = 0x0814;
    box.cx = 0x0C3B;
    machine.interrupt(0x60, box);
    machine.idle(std::chrono::seconds(1));
    const auto screen = machine.screen();
    std::fputs(screen.text().c_str(), stdout);
    std::printf("-- cursor at row %d, column %d%s\n", screen.cursor_row(), screen.cursor_column(),
                screen.cursor_visible() ? "" : " (hidden)");
    return 0;
}

}  // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsrdesk: %s\n", e.what());
        return 1;
    }
}
