// The BIOS services that the desk uses (video INT 10h on page 0, keyboard INT 16h, printer
// INT 17h, clock INT 1Ah), with their registers filled in.
#pragma once

#include <cstdint>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

// --- Video, INT 10h ---
[[nodiscard]] ScreenPos cursor(const Caller& caller);
void set_cursor(const Caller& caller, ScreenPos at);
[[nodiscard]] std::uint8_t video_mode(const Caller& caller);
void set_video_mode(const Caller& caller, std::uint8_t mode);

// --- Keyboard, INT 16h ---
// Waits for a key: scan code high, character low.
[[nodiscard]] std::uint16_t read_key(const Caller& caller);
// The Insert state: bit 80h of the shift state (AH=02h), which the BIOS flips at each Ins and
// the line editor types by.
[[nodiscard]] bool insert_state(const Caller& caller);
// Sets it where the BIOS keeps it, in its data area at 40:17: no BIOS call sets it.
void set_insert_state(const Caller& caller, bool on);

// --- Printer, INT 17h ---
// The status of the first printer port as the BIOS reports it.
[[nodiscard]] std::uint8_t printer_status(const Caller& caller);

// --- Clock, INT 1Ah ---
// The real-time clock's date and time of day. Read from the BIOS, not DOS, so that the timer's
// work may ask them.
struct ClockDate {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const ClockDate&, const ClockDate&) = default;
};
struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};
[[nodiscard]] ClockDate clock_date(const Caller& caller);
[[nodiscard]] ClockTime clock_time(const Caller& caller);
void set_clock_date(const Caller& caller, ClockDate date);
// Standard time: the daylight-saving byte is 0.
void set_clock_time(const Caller& caller, ClockTime time);
// The tick count since midnight (about 18.2 a second), and setting it.
[[nodiscard]] std::uint32_t ticks(const Caller& caller);
void set_ticks(const Caller& caller, std::uint32_t ticks);
// AH=07h: the clock's alarm off.
void reset_clock_alarm(const Caller& caller);

}  // namespace tsrdesk::shell
