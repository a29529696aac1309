// Boots a machine headless, loads the resident programs built so far and shows what they do on
// the 80x25 screen.
#include "apps/boot_screen.h"

#include <memory>
#include <ostream>
#include <string_view>

#include "alarmpop/alarmpop.h"
#include "platform/machine.h"
#include "platform/text_format.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::app {

namespace {

using platform::Machine;
using platform::Registers;

// Writes a line through DOS, as a program at the prompt would.
void print_line(Machine& machine, std::string_view text) {
    for (const char c : text) {
        Registers r = machine.caller_registers();
        r.set_ah(0x02);
        r.set_dl(static_cast<std::uint8_t>(c));
        machine.interrupt(0x21, r);
    }
}

}  // namespace

platform::Screen run_headless_demo() {
    Machine machine;
    print_line(machine, "tsrdesk PC/AT, 640 KiB, DOS ready\r\n");
    const auto sysserv = machine.load(std::make_unique<sysserv::SysServ>());
    Registers version = machine.caller_registers();
    version.ax = 0x2C00;
    machine.interrupt(0x61, version);
    print_line(machine, "sysserv " + machine.memory().read_string({version.ds, version.dx}) +
                            " resident at segment " + platform::hex(sysserv.psp, 4) +
                            "h, interrupt 61h\r\n");
    machine.load(std::make_unique<uiserv::UiServ>());
    print_line(machine, "uiserv 1.020 resident, interrupt 60h\r\n");
    machine.load(std::make_unique<alarmpop::AlarmPop>());
    print_line(machine, "alarmpop resident, interrupt 4Ah\r\n");
    // A double frame from uiserv and the status line from sysserv, to show that both answer.
    Registers box = machine.caller_registers();
    box.ax = 0x0901;
    box.dx = 0x0814;
    box.cx = 0x0C3B;
    machine.interrupt(0x60, box);
    Registers call = machine.caller_registers();
    call.ax = 0x0D00;
    machine.interrupt(0x61, call);
    call = machine.caller_registers();
    call.ax = 0x2E01;
    call.dx = 0x1801;
    machine.interrupt(0x61, call);
    machine.idle(std::chrono::seconds(1));
    return machine.screen();
}

int print_screen(const platform::Screen& screen, std::ostream& out) {
    out << screen.text();
    out << "-- cursor at row " << screen.cursor_row() << ", column " << screen.cursor_column()
        << (screen.cursor_visible() ? "" : " (hidden)") << '\n';
    return 0;
}

}  // namespace tsrdesk::app
