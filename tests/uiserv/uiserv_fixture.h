// A machine with sysserv and uiserv installed, and helpers to call them and set up the screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/resident_machine.h"
#include "uiserv/layout.h"

namespace tsrdesk::uiserv::testing {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;

struct UiservMachine : support::ResidentMachine {
    UiservMachine() : ResidentMachine(support::Residents::SysservAndUiserv) {}

    // INT 60h with DS and ES on the data segment, then the registers `setup` fills in.
    Registers call(const std::function<void(Registers&)>& setup) {
        return ResidentMachine::call(0x60, [&](Registers& r) {
            r.ds = r.es = data_segment;
            setup(r);
        });
    }
    // Calls a console helper directly, as uiserv's own code does.
    Registers helper(void (*fn)(Machine&, Registers&),
                     const std::function<void(Registers&)>& setup) {
        Registers r = machine.caller_registers();
        r.ds = r.es = data_segment;
        setup(r);
        fn(machine, r);
        return r;
    }
    // Writes bytes into the data segment at `offset`.
    void put(std::uint16_t offset, const std::string& bytes) {
        machine.memory().write_bytes(FarPtr{data_segment, offset},
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void cursor_to(int row, int column) {
        Registers r = machine.caller_registers();
        r.ax = 0x0200;
        r.bx = 0;
        r.dx = Registers::word(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
        machine.interrupt(0x10, r);
    }
    std::uint16_t cursor() {
        Registers r = machine.caller_registers();
        r.ax = 0x0300;
        r.bx = 0;
        machine.interrupt(0x10, r);
        return r.dx;
    }
    void fill_screen(std::uint8_t ch, std::uint8_t attribute) {
        for (int i = 0; i < 80 * 25; ++i) {
            machine.memory().write8(FarPtr{0xB800, static_cast<std::uint16_t>(2 * i)}, ch);
            machine.memory().write8(FarPtr{0xB800, static_cast<std::uint16_t>(2 * i + 1)},
                                    attribute);
        }
    }

    std::uint16_t psp = uiserv_psp;
    // A data segment for texts and buffers passed to the services.
    std::uint16_t data_segment = *machine.dos().allocate(0x1000);
};

}  // namespace tsrdesk::uiserv::testing
