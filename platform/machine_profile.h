// What kind of PC a machine is: model byte, speed of its loops, clock start, ports present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/model.h"
#include "platform/calendar_time.h"
#include "platform/virtual_time.h"

namespace tsrdesk::platform {

struct SerialPortConfig {
    std::uint16_t base = 0x3F8;
    std::uint16_t divisor = 0x000C;    // 9600 bit/s
    std::uint8_t line_control = 0x03;  // 8 data bits, 1 stop bit, no parity
};

struct MachineProfile {
    std::string name = "AT";
    std::uint8_t model_byte = 0xFC;  // at F000:FFFE
    cpu::Model cpu = cpu::Model::I80286;
    // How long 65,536 passes of a decrement-test-branch busy wait take: native busy waits
    // last this long, and machine code's clocks are converted to virtual time so that 65,536
    // passes of LOOP $ take it too.
    PitClocks busy_wait_65536_passes{119'320};  // about 0.1 s on an 8 MHz AT
    PitClocks keyboard_poll{36};                // one INT 16h key test, about 30 us
    PitClocks bios_call{24};                    // the work of one BIOS service call
    PitClocks dos_call{120};                    // the work of one DOS call
    PitClocks port_access{1};
    PitClocks typing_interval{to_pit_clocks(std::chrono::milliseconds(30))};
    // How long a program may poll the keyboard without a key in a headless run, with no input
    // queued, before the run is stopped as one that can never go on.
    PitClocks headless_poll_limit{to_pit_clocks(std::chrono::hours(1))};
    // How many routine calls nested inside one outer call may follow each other without any
    // virtual time passing. Real work takes time (every BIOS, DOS and port access does); a run
    // of calls this long is a loop on routines that answer at once, which nothing scheduled
    // can ever end. The same bound holds for scheduled events that run one after another
    // at one moment (a timer that schedules itself again at once).
    std::uint32_t max_calls_without_time = 1'000'000;
    CalendarTime clock_start{};  // what the real-time clock reads at boot
    std::vector<SerialPortConfig> serial_ports{{0x3F8, 0x000C, 0x03}, {0x2F8, 0x0030, 0x1A}};
    std::vector<std::uint16_t> printer_ports{0x378};
    std::uint16_t memory_kib = 640;

    // An 8 MHz AT: model byte FCh.
    static MachineProfile at();
    // A 4.77 MHz XT (model byte FEh): busy waits run 2.5 times slower per pass, so the
    // 2/5-scaled counts that programs use on non-AT machines last about as long.
    static MachineProfile xt();
};

}  // namespace tsrdesk::platform
