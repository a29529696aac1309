// The port writes that start and end a tone.
#include "platform/tone_ports.h"

#include "platform/machine.h"

namespace tsrdesk::platform {

std::uint8_t speaker_on(Machine& machine, std::uint16_t divisor) {
    machine.out8(0x43, 0xB6);  // channel 2, low then high byte, square wave
    machine.out8(0x42, static_cast<std::uint8_t>(divisor));
    machine.out8(0x42, static_cast<std::uint8_t>(divisor >> 8));
    const std::uint8_t before = machine.in8(0x61);
    machine.out8(0x61, before | Speaker::kGate | Speaker::kData);
    return before;
}

void speaker_off(Machine& machine, std::uint8_t port61_before) {
    machine.out8(0x61, port61_before);
}

}  // namespace tsrdesk::platform
