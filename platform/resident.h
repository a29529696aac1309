// What every resident program is made of, written once: the DOS calls that install it (set a
// vector, keep the one it replaces, stay resident), the signature bytes in front of a
// handler's entry, and a handler that dispatches function AH through a table of near offsets
// in the program's own image. The programs themselves hold only their functions and data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine.h"
#include "platform/program_image.h"

namespace tsrdesk::platform::resident {

// --- Installation: INT 21h on a copy of the installing program's registers ---------------

// Function 25h: vector `n` = segment:offset of `handler`.
void set_vector(Machine& m, const Registers& caller, std::uint8_t n, FarPtr handler);
// Function 35h: what vector `n` holds.
[[nodiscard]] FarPtr get_vector(Machine& m, const Registers& caller, std::uint8_t n);
// Function 31h with return code 0: stays resident with `paragraphs` counted from the PSP. DOS
// ends the program's run there, so this returns only if something other than DOS answers.
void keep_resident(Machine& m, const Registers& caller, std::uint16_t paragraphs);

// Where a program keeps the handler it replaced: two words of its own segment.
struct SavedVector {
    Field<std::uint16_t> segment;
    Field<std::uint16_t> offset;
};
// Replaces vector `n` with `entry` in the caller's segment CS, after keeping what it held in
// `saved`, so that the new handler can pass the interrupt on.
void hook_vector(Machine& m, const Registers& caller, std::uint8_t n, std::uint16_t entry,
                 SavedVector saved);
// Inside a hook: runs the handler kept in `saved` (in segment CS) as if the interrupt had
// called it, flags and a return address pushed.
void chain_saved(Machine& m, Registers& r, SavedVector saved);

// --- The image ---------------------------------------------------------------------------

// An image that ends before `end_offset`, opening at 100h with the JMP over the program's data
// to its installation code (which runs as a native routine: the JMP's target stays unused).
[[nodiscard]] ProgramImage new_image(std::uint16_t end_offset);

// The six characters of `signature` just before `entry`, where other programs look for them
// to see whose handler a vector reaches.
inline constexpr std::uint16_t kSignatureBytes = 6;
void put_signature(ProgramImage& image, std::uint16_t entry, std::string_view signature);

// --- The dispatcher ---------------------------------------------------------------------

// Registers the dispatcher gives back as the caller passed them, whatever the function did:
// bits of Dispatcher::kept.
inline constexpr unsigned kKeepNone = 0, kKeepSi = 1, kKeepDi = 2, kKeepBp = 4;

// Where a dispatching handler and its table stand in a program's image.
struct Dispatcher {
    std::uint16_t entry = 0;       // the handler, reached by INT; it begins with STI
    std::uint16_t table = 0;       // word n: the near offset of function n's code
    int functions = 0;             // AH 0 .. functions - 1 dispatch; a higher AH returns at once
    std::uint16_t no_service = 0;  // the code every function without a service shares: a RET
    std::uint16_t services = 0;    // function n's own code starts at services + 4 n
    unsigned kept = kKeepNone;

    [[nodiscard]] constexpr std::uint16_t service_entry(int function) const {
        return static_cast<std::uint16_t>(services + 4 * function);
    }
    [[nodiscard]] constexpr std::uint16_t table_end() const {
        return static_cast<std::uint16_t>(table + 2 * functions);
    }
};

// A function with code of its own, reached by a near call with the caller's registers and CS
// = the program's segment.
struct Service {
    int function;
    Routine::Function routine;
};

// The image's part: the STI at the entry, the table (every function without a service points
// at no_service) and a RET at each entry the table names.
void build_dispatcher(ProgramImage& image, const Dispatcher& d, std::span<const Service> services);

// The handler of `d`. It enables interrupts, and for AH below d.functions near-calls the
// offset that the table's word for AH holds in the running segment, so that an entry patched
// in memory is the one taken. Registered as a plain function, it costs one indirect call.
template <const Dispatcher& d>
void dispatch(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    const std::uint8_t function = r.ah();
    if (function >= d.functions) return;
    [[maybe_unused]] const std::uint16_t si = r.si, di = r.di, bp = r.bp;
    m.near_call(m.memory().read16(FarPtr{r.cs, static_cast<std::uint16_t>(d.table + 2 * function)}),
                r);
    if constexpr ((d.kept & kKeepSi) != 0) r.si = si;
    if constexpr ((d.kept & kKeepDi) != 0) r.di = di;
    if constexpr ((d.kept & kKeepBp) != 0) r.bp = bp;
}

// The installation's part: the handler, the shared no_service code and every service as
// routines of segment `seg`.
template <const Dispatcher& d>
void add_dispatcher(Machine& m, std::uint16_t seg, std::span<const Service> services) {
    m.add_routine(FarPtr{seg, d.entry}, dispatch<d>);
    m.add_routine(FarPtr{seg, d.no_service}, Routine::nothing());
    for (const Service& s : services)
        m.add_routine(FarPtr{seg, d.service_entry(s.function)}, s.routine);
}

}  // namespace tsrdesk::platform::resident
