// How code on the machine sounds a tone through the ports, as the BIOS and programs do: timer
// channel 2 given the divisor in square-wave mode, then the speaker gated on at port 61h.
#pragma once

#include <cstdint>

namespace tsrdesk::platform {

class Machine;

// Starts the tone; returns port 61h as it was before, for speaker_off.
std::uint8_t speaker_on(Machine& machine, std::uint16_t divisor);
// Gives port 61h back the value speaker_on found there, which ends the tone.
void speaker_off(Machine& machine, std::uint8_t port61_before);

}  // namespace tsrdesk::platform
