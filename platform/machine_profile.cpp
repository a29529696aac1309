// The built-in machine profiles.
#include "platform/machine_profile.h"

namespace tsrdesk::platform {

MachineProfile MachineProfile::at() {
    return MachineProfile{};
}

MachineProfile MachineProfile::xt() {
    MachineProfile p;
    p.name = "XT";
    p.model_byte = 0xFE;
    p.cpu = cpu::Model::I8088;
    p.busy_wait_65536_passes = PitClocks{298'300};
    p.keyboard_poll = PitClocks{90};
    p.bios_call = PitClocks{60};
    p.dos_call = PitClocks{300};
    p.port_access = PitClocks{2};
    p.serial_ports = {{0x3F8, 0x0060, 0x03}};  // 1200 bit/s, 8N1
    p.printer_ports = {0x378};
    return p;
}

}  // namespace tsrdesk::platform
