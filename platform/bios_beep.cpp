// The BIOS's own beep: timer channel 2 square wave gated to the speaker for a while.
#include "platform/bios.h"
#include "platform/machine.h"

namespace tsrdesk::platform::bios {

void beep(Machine& machine, std::uint16_t divisor, PitClocks length) {
    machine.out8(0x43, 0xB6);  // channel 2, low then high byte, square wave
    machine.out8(0x42, static_cast<std::uint8_t>(divisor));
    machine.out8(0x42, static_cast<std::uint8_t>(divisor >> 8));
    const std::uint8_t before = machine.in8(0x61);
    machine.out8(0x61, before | 0x03);
    machine.elapse(length);
    machine.out8(0x61, before);
}

}  // namespace tsrdesk::platform::bios
