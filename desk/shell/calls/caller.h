// The interrupts the desk calls, as a DOS application calls them: each call takes its
// registers from the code running at that moment (its stack), with DS and ES on the desk's
// own segment, so a call made from inside a hook never tramples the frames above it.
#pragma once

#include <cstdint>
#include <optional>

#include "common/screen_rect.h"
#include "platform/machine.h"

namespace tsrdesk::shell {

using common::ScreenPos;
using common::ScreenRect;
using platform::FarPtr;
using platform::Machine;
using platform::Registers;

// The date as DOS gives it.
struct DosDate {
    int year = 0, month = 0, day = 0;
    int weekday = 0;  // 0 = Sunday
};

// The clock's time of day, from the BIOS (hours and minutes).
struct ClockTime {
    int hour = 0, minute = 0;
};

class Calls {
  public:
    Calls(Machine& machine, std::uint16_t segment) : machine_(&machine), segment_(segment) {}

    [[nodiscard]] Machine& machine() const { return *machine_; }
    [[nodiscard]] platform::Memory& memory() const { return machine_->memory(); }
    [[nodiscard]] std::uint16_t segment() const { return segment_; }
    [[nodiscard]] FarPtr at(std::uint16_t offset) const { return FarPtr{segment_, offset}; }

    // A register file for a call made now: the running code's stack and flags, DS = ES = the
    // desk's segment.
    [[nodiscard]] Registers registers() const;
    // INT n with `regs`; returns the registers as the service left them.
    Registers call(std::uint8_t vector, Registers regs) const;
    Registers call(std::uint8_t vector, std::uint16_t ax) const;

    // --- BIOS video, INT 10h (page 0) ---
    [[nodiscard]] ScreenPos cursor() const;
    void set_cursor(ScreenPos at) const;
    [[nodiscard]] std::uint8_t video_mode() const;
    void set_video_mode(std::uint8_t mode) const;

    // --- BIOS keyboard, INT 16h ---
    // Waits for a key: scan code high, character low.
    [[nodiscard]] std::uint16_t read_key() const;
    // The key that waits, left in the buffer, if any.
    [[nodiscard]] std::optional<std::uint16_t> waiting_key() const;
    // The Insert state: bit 80h of the shift state (AH=02h), which the BIOS flips at each Ins
    // and the line editor types by.
    [[nodiscard]] bool insert_state() const;
    // Sets it where the BIOS keeps it, in its data area at 40:17: no BIOS call sets it.
    void set_insert_state(bool on) const;

    // --- BIOS printer, INT 17h ---
    // The status of the first printer port as the BIOS reports it.
    [[nodiscard]] std::uint8_t printer_status() const;

    // --- DOS, INT 21h ---
    [[nodiscard]] DosDate date() const;
    [[nodiscard]] FarPtr get_vector(std::uint8_t vector) const;
    void set_vector(std::uint8_t vector, FarPtr handler) const;
    // Resizes the desk's own memory block; false when DOS refuses.
    bool resize_own_block(std::uint16_t paragraphs) const;
    // Prints "$"-free text through DOS function 02h.
    void print(std::string_view text) const;
    // Terminates the desk with `code`; does not return.
    [[noreturn]] void exit(std::uint8_t code) const;

    // --- BIOS clock, INT 1Ah ---
    [[nodiscard]] ClockTime clock_time() const;
    // The tick count since midnight (about 18.2 a second).
    [[nodiscard]] std::uint32_t ticks() const;
    // The clock's date (weekday left 0): read from the BIOS, not DOS, so that the timer's work
    // may ask it.
    [[nodiscard]] DosDate clock_date() const;

  private:
    Machine* machine_;
    std::uint16_t segment_;
};

}  // namespace tsrdesk::shell
