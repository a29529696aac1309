// Checks and takes apart .COM and MZ .EXE files.
#include "platform/dos/program_file.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos_error.h"
#include "platform/dos/layouts.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

namespace L = dos_layout;

std::uint16_t word_at(std::span<const std::uint8_t> file, std::size_t offset) {
    return static_cast<std::uint16_t>(file[offset] | (file[offset + 1] << 8));
}

std::uint16_t header_word(std::span<const std::uint8_t> file, Field<std::uint16_t> field) {
    return word_at(file, field.offset);
}

std::string with_commas(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

[[noreturn]] void refuse(std::string_view name, const std::string& why) {
    throw DosLoadError(DosError::InvalidFormat, "cannot load " + std::string(name) + ": " + why);
}

LoadModule read_exe(std::span<const std::uint8_t> file, std::string_view name,
                    std::uint64_t file_size) {
    if (file.size() < L::kMzHeaderBytes)
        refuse(name, "its .EXE header is cut off: the file has " + std::to_string(file.size()) +
                         " bytes, the header alone " + std::to_string(L::kMzHeaderBytes));
    const std::uint16_t last_page = header_word(file, L::kMzLastPageBytes);
    const std::uint16_t pages = header_word(file, L::kMzPages);
    const std::size_t header_bytes =
        static_cast<std::size_t>(header_word(file, L::kMzHeaderParagraphs)) * 16;
    if (last_page > 512)
        refuse(name, "its .EXE header is corrupt: " + std::to_string(last_page) +
                         " bytes in the last 512-byte page");
    if (pages == 0) refuse(name, "its .EXE header is corrupt: the image has no pages");
    // 0 bytes in the last page means a full one.
    const std::size_t image_end =
        static_cast<std::size_t>(pages) * 512 - (last_page == 0 ? 0 : 512 - last_page);
    if (header_bytes < L::kMzHeaderBytes || header_bytes > image_end)
        refuse(name, "its .EXE header is corrupt: the header (" + with_commas(header_bytes) +
                         " bytes) does not fit the image (" + with_commas(image_end) + " bytes)");
    if (header_bytes > file.size())
        refuse(name, "the file is truncated: its .EXE header takes " + with_commas(header_bytes) +
                         " bytes, the file has " + with_commas(file.size()));
    if (image_end > file.size()) {
        if (image_end <= file_size)
            refuse(name, "its load module takes " + with_commas(image_end - header_bytes) +
                             " bytes, more than the 1 MiB a PC can address");
        refuse(name, "the file is truncated: its .EXE header says " + with_commas(image_end) +
                         " bytes, the file has " + with_commas(file_size));
    }

    LoadModule m;
    m.format = LoadModule::Format::Exe;
    m.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(header_bytes),
                   file.begin() + static_cast<std::ptrdiff_t>(image_end));
    m.min_extra = header_word(file, L::kMzMinimumExtra);
    m.max_extra = header_word(file, L::kMzMaximumExtra);
    m.ss = header_word(file, L::kMzStackSegment);
    m.sp = header_word(file, L::kMzStackPointer);
    m.cs = header_word(file, L::kMzCodeSegment);
    m.ip = header_word(file, L::kMzEntryOffset);
    if (m.paragraphs() + m.min_extra + L::kPspParagraphs > 0xFFFF)
        refuse(name, "its image and minimum allocation exceed the 1 MiB a PC can address");

    const std::uint16_t count = header_word(file, L::kMzRelocations);
    const std::size_t table = header_word(file, L::kMzRelocationTable);
    if (count > 0 && table + static_cast<std::size_t>(count) * 4 > header_bytes)
        refuse(name, "its relocation table (" + std::to_string(count) + " entries at offset " +
                         hex(static_cast<std::uint32_t>(table), 4) +
                         "h) lies beyond the .EXE header");
    m.relocations.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const LoadModule::Relocation r{word_at(file, table + 4u * i),
                                       word_at(file, table + 4u * i + 2)};
        const std::size_t at = static_cast<std::size_t>(r.segment) * 16 + r.offset;
        if (at + 2 > m.bytes.size())
            refuse(name, "relocation " + std::to_string(i + 1) + " of " + std::to_string(count) +
                             " (" + hex(r.segment, 4) + ":" + hex(r.offset, 4) +
                             ") lies outside the " + with_commas(m.bytes.size()) + "-byte image");
        m.relocations.push_back(r);
    }
    const std::size_t entry = static_cast<std::size_t>(m.cs) * 16 + m.ip;
    if (entry >= m.bytes.size())
        refuse(name, "its entry point " + hex(m.cs, 4) + ":" + hex(m.ip, 4) + " lies outside the " +
                         with_commas(m.bytes.size()) + "-byte image");
    return m;
}

}  // namespace

LoadModule read_program_file(std::span<const std::uint8_t> file, std::string_view name,
                             std::uint64_t file_size) {
    file_size = std::max<std::uint64_t>(file_size, file.size());
    const bool exe = file.size() >= 2 &&
                     ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
    if (exe) return read_exe(file, name, file_size);
    if (file_size > LoadModule::kMaxComBytes)
        refuse(name, "it is " + with_commas(file_size) +
                         " bytes, and a .COM program holds at most " +
                         with_commas(LoadModule::kMaxComBytes));
    LoadModule m;
    m.bytes.assign(file.begin(), file.end());
    return m;
}

}  // namespace tsrdesk::platform
