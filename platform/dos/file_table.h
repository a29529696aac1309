// DOS's table of open files and devices (the system file table). A program's handles are
// bytes of its job file table in the PSP, each the index of an entry here; an entry lives
// while any handle refers to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/host_drive.h"

namespace tsrdesk::platform {

class FileTable {
  public:
    static constexpr std::size_t kEntries = 40;
    // The first five entries are standard input, output and error, AUX and PRN, which the
    // shell's handles 0-4 refer to. They never close.
    static constexpr std::uint8_t kStandardInput = 0;
    static constexpr std::uint8_t kStandardOutput = 1;
    static constexpr std::uint8_t kStandardError = 2;
    static constexpr std::uint8_t kAux = 3;
    static constexpr std::uint8_t kPrinter = 4;

    enum class Device : std::uint8_t {
        None,  // a file on the drive
        Console,
        HostInput,
        HostOutput,
        HostError,
        Aux,
        Printer,
        Null,
    };

    // The device information word of 44h AL=00h.
    static constexpr std::uint16_t kCharacterDevice = 0x0080;
    static constexpr std::uint16_t kConsoleInfo = 0x80D3;  // stdin, stdout, INT 29h output
    static constexpr std::uint16_t kNullInfo = 0x8084;
    static constexpr std::uint16_t kAuxInfo = 0x80C0;
    static constexpr std::uint16_t kPrinterInfo = 0xA0C0;
    static constexpr std::uint16_t kRawMode = 0x0020;
    static constexpr std::uint16_t kNotWritten = 0x0040;  // a file not written since it opened
    static constexpr std::uint8_t kDriveC = 2;            // bits 0-5 of a file's word

    struct Entry {
        Device device = Device::None;
        int fd = -1;  // a file's host descriptor
        std::uint32_t position = 0;
        std::uint8_t mode = 0;  // AL of 3Dh: access in bits 0-2, 80h not inherited
        std::uint16_t info = 0;
        std::string dos_name;
        std::optional<DosTimestamp> stamp;  // set by 57h; the file keeps it when it closes
        int references = 0;
        bool pinned = false;

        [[nodiscard]] bool is_file() const { return device == Device::None; }
        [[nodiscard]] bool may_read() const { return (mode & 0x07) != 1; }
        [[nodiscard]] bool may_write() const { return (mode & 0x07) != 0; }
    };

    FileTable();
    ~FileTable();
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // Whether every entry is in use.
    [[nodiscard]] bool full() const;
    // A free entry for `entry`, with one reference; no value when all are in use.
    std::optional<std::uint8_t> add(Entry entry);
    // The entry in use at `index`, or null.
    [[nodiscard]] Entry* at(std::uint8_t index);
    void reference(std::uint8_t index);
    // Drops a reference; the last one closes the entry (a file gets its 57h time back).
    void release(std::uint8_t index);
    // Makes a standard entry a device (the console, or what the host joined to it).
    void set_standard(std::uint8_t index, Device device, std::uint16_t info);

  private:
    std::array<Entry, kEntries> entries_;
};

}  // namespace tsrdesk::platform
