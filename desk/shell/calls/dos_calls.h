// The DOS services (INT 21h) that the desk uses, with their registers filled in. Vectors are
// read and set through platform/resident.h, as every program of the machine does.
#pragma once

#include <cstdint>
#include <string_view>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

// 2Ah: the date as DOS keeps it.
struct DosDate {
    int year = 0, month = 0, day = 0;
    int weekday = 0;  // 0 = Sunday
};
[[nodiscard]] DosDate dos_date(const Caller& caller);
// 2Bh: DOS's date, which it moves on itself when the BIOS reports midnight.
void set_dos_date(const Caller& caller, int year, int month, int day);

// 4Ah: resizes the desk's own memory block; false when DOS refuses.
bool resize_own_block(const Caller& caller, std::uint16_t paragraphs);
// 02h: prints "$"-free text one character at a time.
void print(const Caller& caller, std::string_view text);
// 4Ch: terminates the desk with `code`; does not return.
[[noreturn]] void exit_program(const Caller& caller, std::uint8_t code);

// Whether the bytes just below the handler of `vector` (35h) read `signature`, the way a
// program tests that a service is resident before it calls it.
[[nodiscard]] bool has_signature(const Caller& caller, std::uint8_t vector,
                                 std::string_view signature);

}  // namespace tsrdesk::shell
