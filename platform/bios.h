// The ROM BIOS: service and hardware-interrupt routines in segment F000h, and the power-on
// set-up that puts them in the vector table and fills the BIOS data area.
#pragma once

#include <cstdint>

#include "platform/registers.h"
#include "platform/virtual_time.h"

namespace tsrdesk::platform {
class Machine;
}

namespace tsrdesk::platform::bios {

// Entry offsets in segment F000h; the service entries sit where IBM's ROMs have them.
inline constexpr std::uint16_t kTimerEntry = 0xFEA5;          // INT 08h
inline constexpr std::uint16_t kKeyboardIrqEntry = 0xE987;    // INT 09h
inline constexpr std::uint16_t kVideoEntry = 0xF065;          // INT 10h
inline constexpr std::uint16_t kEquipmentEntry = 0xF84D;      // INT 11h
inline constexpr std::uint16_t kMemorySizeEntry = 0xF841;     // INT 12h
inline constexpr std::uint16_t kKeyboardEntry = 0xE82E;       // INT 16h
inline constexpr std::uint16_t kPrinterEntry = 0xEFD2;        // INT 17h
inline constexpr std::uint16_t kClockEntry = 0xFE6E;          // INT 1Ah
inline constexpr std::uint16_t kRtcIrqEntry = 0xE0F0;         // INT 70h
inline constexpr std::uint16_t kDummyEntry = 0xFF53;          // a bare IRET
inline constexpr std::uint16_t kDivideErrorEntry = 0xFF47;    // INT 00h
inline constexpr std::uint16_t kInvalidOpcodeEntry = 0xFF48;  // INT 06h (the 286)
inline constexpr std::uint16_t kOverrunEntry = 0xFF49;        // INT 0Dh (the 286)
inline constexpr std::uint16_t kModelByteOffset = 0xFFFE;

// Power-on: devices, BIOS data area, vectors 00h-1Fh, 4Ah and 70h-77h, video mode 3.
void install(Machine& machine);

void timer_interrupt(Machine& machine, Registers& regs);     // INT 08h
void keyboard_interrupt(Machine& machine, Registers& regs);  // INT 09h
void video_service(Machine& machine, Registers& regs);       // INT 10h
void keyboard_service(Machine& machine, Registers& regs);    // INT 16h
void printer_service(Machine& machine, Registers& regs);     // INT 17h
void clock_service(Machine& machine, Registers& regs);       // INT 1Ah
void rtc_interrupt(Machine& machine, Registers& regs);       // INT 70h
// The processor's exceptions: each throws a MachineFault naming the instruction.
void divide_error(Machine& machine, Registers& regs);     // INT 00h
void invalid_opcode(Machine& machine, Registers& regs);   // INT 06h
void segment_overrun(Machine& machine, Registers& regs);  // INT 0Dh

// Sets a text or graphics mode as INT 10h AH=00h does (AL bit 7 keeps video memory).
void set_video_mode(Machine& machine, std::uint8_t mode);

// Sounds the speaker at `divisor` for `length`, through the timer and port 61h.
void beep(Machine& machine, std::uint16_t divisor, PitClocks length);

}  // namespace tsrdesk::platform::bios
