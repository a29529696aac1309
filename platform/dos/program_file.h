// A program file as DOS reads it: a .COM image, or an MZ .EXE with its header, load module
// and relocations, checked before anything of it reaches memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tsrdesk::platform {

struct LoadModule {
    enum class Format { Com, Exe };
    // A relocation: the word at segment:offset of the load module gets the load segment added.
    struct Relocation {
        std::uint16_t offset;
        std::uint16_t segment;
    };

    static constexpr std::size_t kMaxComBytes = 0xFF00;  // a 64 KiB segment less the PSP

    Format format = Format::Com;
    std::vector<std::uint8_t> bytes;  // what DOS copies to memory (a .COM: the whole file)
    std::vector<Relocation> relocations;
    // The header's minimum and maximum of extra paragraphs after the load module (an .EXE).
    std::uint16_t min_extra = 0;
    std::uint16_t max_extra = 0xFFFF;
    // Entry and stack, relative to the load segment (an .EXE).
    std::uint16_t cs = 0, ip = 0, ss = 0, sp = 0;

    [[nodiscard]] std::uint32_t paragraphs() const {
        return static_cast<std::uint32_t>((bytes.size() + 15) / 16);
    }
    // Both allocation fields zero: the module goes to the top of its block.
    [[nodiscard]] bool loads_high() const { return min_extra == 0 && max_extra == 0; }
};

// Reads `file` (named `name` in messages) as DOS does: an MZ or ZM signature makes it an .EXE
// whatever its name says. `file_size` is the size of the whole file when `file` holds only its
// first bytes (what follows an .EXE's load module is not read). Throws DosLoadError with
// DosError::InvalidFormat for a truncated or corrupt .EXE (header or relocation table beyond the
// file, a load module shorter than the header says, a relocation or the entry point outside the
// load module), for a load module larger than the bytes given, and for a .COM larger than 65,280
// bytes.
LoadModule read_program_file(std::span<const std::uint8_t> file, std::string_view name,
                             std::uint64_t file_size);
inline LoadModule read_program_file(std::span<const std::uint8_t> file, std::string_view name) {
    return read_program_file(file, name, file.size());
}

}  // namespace tsrdesk::platform
