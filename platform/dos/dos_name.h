// DOS file names: 8.3 names, their 11-byte FCB form with wildcards, and paths on a drive as
// programs write them ("C:\SUB\X.DAT", "..\x.dat").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/far_ptr.h"

namespace tsrdesk::platform {

class Memory;

// "NAME    EXT": the name and extension blank-padded, as an FCB and a find pattern hold them.
using FcbName = std::array<char, 11>;

// Whether DOS takes `c` in a file name (letters, digits, the allowed punctuation, bytes of
// 80h and up); lower-case letters count, since DOS upper-cases them.
bool is_name_character(char c);
char dos_upper(char c);

// The 8.3 name `name` ("A.DAT") in FCB form; `*` fills the rest of its part with `?`. No value
// when it is no valid name (too long a part is an error here, not cut).
std::optional<FcbName> to_fcb_name(std::string_view name, bool wildcards);
// "A.DAT" from "A       DAT".
std::string from_fcb_name(const FcbName& fcb);
// `?` in the pattern matches any character, blanks included.
bool matches(const FcbName& pattern, const FcbName& name);
// The upper-cased name when `host_name` already is a valid 8.3 name, as a host folder entry
// must be to show on the DOS drive.
std::optional<std::string> fits_8_3(std::string_view host_name);

// A path as a program gives it, split and checked.
struct DosName {
    std::optional<int> drive;  // 0 = A:, 2 = C:
    bool absolute = false;     // starts at the root of the drive
    // "." and ".." as they stand; other parts upper-cased and cut to 8.3 as DOS cuts them.
    std::vector<std::string> parts;
    bool wildcards = false;  // the last part holds * or ?
    bool trailing_separator = false;
};
// DosError::PathNotFound for a name DOS cannot take (an empty part, a character no name may
// hold, wildcards before the last part), DosError::FileNotFound for an empty name.
struct ParsedDosName {
    DosError error = DosError::None;
    DosName name;
};
ParsedDosName parse_dos_name(std::string_view text);

// The folders from the root of the drive, upper-case: {"SUB", "DEEP"} is C:\SUB\DEEP.
using DosPath = std::vector<std::string>;
// "SUB\DEEP", as 47h gives it.
std::string to_text(const DosPath& path);
// `name` from `current` on: "." stays, ".." goes up. PathNotFound when ".." would leave the
// root, as nothing above the drive's folder exists.
std::optional<DosPath> resolve(const DosPath& current, const DosName& name);

// Function 29h: parses a file name at DS:SI into the FCB at ES:DI as `flags` (AL) ask; returns
// AL (00h no wildcards, 01h wildcards, FFh invalid drive) and leaves SI after the name.
// Bit n of `drives` is set when FCB drive number n (1 = A:) exists.
std::uint8_t parse_into_fcb(Memory& memory, FarPtr& source, FarPtr fcb, std::uint8_t flags,
                            std::uint32_t drives);

}  // namespace tsrdesk::platform
