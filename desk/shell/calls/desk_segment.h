// Where things stand in the desk's own segment: its PSP and image (with the entries of the
// routines that the services and the interrupt vectors reach), the data area for what it hands
// the services, and its stacks.
#pragma once

#include <cstdint>

namespace tsrdesk::shell::layout {

inline constexpr std::uint16_t kKeySourceEntry = 0x0110;   // far: the line editor's keys
inline constexpr std::uint16_t kDeleteHookEntry = 0x0114;  // far: the editor's deletion hook
inline constexpr std::uint16_t kKeyHookEntry = 0x0118;     // INT 16h hook
inline constexpr std::uint16_t kTimerHookEntry = 0x011C;   // INT 08h hook
inline constexpr std::uint16_t kImageEnd = 0x0120;
inline constexpr std::uint16_t kDataBegin = 0x0200;
inline constexpr std::uint16_t kDataEnd = 0xD000;
// The calls of the appointment book run on a stack of their own, D000h-DFFEh: they may come
// from the timer hook, deep inside a dialog's call, whose frames they must not overwrite.
inline constexpr std::uint16_t kBookStackTop = 0xDFFE;
// The desk's own stack grows down from FFFEh to E000h.
inline constexpr std::uint16_t kParagraphs = 0x1000;

}  // namespace tsrdesk::shell::layout
