// The BIOS's own beep: timer channel 2 square wave gated to the speaker for a while.
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/tone_ports.h"

namespace tsrdesk::platform::bios {

void beep(Machine& machine, std::uint16_t divisor, PitClocks length) {
    const std::uint8_t before = speaker_on(machine, divisor);
    machine.elapse(length);
    speaker_off(machine, before);
}

}  // namespace tsrdesk::platform::bios
