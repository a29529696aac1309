// Helpers shared by the platform tests: calling a service, reading the screen as text, the
// message of an unending-wait fault a test expects.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/machine.h"
#include "platform/machine_fault.h"
#include "support/registers_printer.h"

namespace tsrdesk::platform::testing {

// Calls INT n from outside the machine with the registers `setup` fills in; returns the
// registers as the service left them.
inline Registers call_int(Machine& m, std::uint8_t n,
                          const std::function<void(Registers&)>& setup) {
    Registers r = m.caller_registers();
    setup(r);
    m.interrupt(n, r);
    return r;
}

inline Registers call_int(Machine& m, std::uint8_t n, std::uint16_t ax) {
    return call_int(m, n, [ax](Registers& r) { r.ax = ax; });
}

// Row `row` of the screen, trailing blanks removed.
inline std::string screen_row(Machine& m, int row) {
    return m.screen().row_text(row);
}

// Runs `run`, which is to end in an unending-wait fault; the fault's message, or a failure of
// the test and "" when it ended otherwise.
inline std::string unending_wait_message(const std::function<void()>& run) {
    try {
        run();
    } catch (const UnendingWait& e) {
        return e.what();
    }
    ADD_FAILURE() << "expected an unending-wait fault";
    return "";
}

}  // namespace tsrdesk::platform::testing
