// Drive C: as a folder of the host. A DOS path is found part by part among the entries of
// the host folders whose names fit 8.3, without regard to case; entries whose names do not
// fit are not there for DOS, and nothing outside the folder is reachable: ".." stops at its
// root and a symbolic link that leads out of it is not there either.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_name.h"

namespace tsrdesk::platform {

// A file's time and date in the form of a directory entry: time = hours << 11 | minutes << 5 |
// seconds / 2, date = (year - 1980) << 9 | month << 5 | day.
struct DosTimestamp {
    std::uint16_t time = 0;
    std::uint16_t date = (1 << 5) | 1;  // 1 January 1980
};
DosTimestamp dos_timestamp(std::int64_t unix_seconds);
// No value for a date or time no DOS entry can hold.
std::optional<std::int64_t> unix_seconds(DosTimestamp stamp);
// Gives the open host file `fd` the modification (and access) time `stamp`, when it is one.
void stamp_file(int fd, DosTimestamp stamp);

namespace dos_attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace dos_attribute

struct DirectoryEntry {
    std::string dos_name;  // "A.DAT"
    std::filesystem::path host;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    DosTimestamp stamp;
    [[nodiscard]] bool is_directory() const {
        return (attributes & dos_attribute::kDirectory) != 0;
    }
};

class HostDrive {
  public:
    // Makes `folder` the drive. Throws std::invalid_argument saying why when it is no folder.
    void mount(const std::filesystem::path& folder);
    [[nodiscard]] bool mounted() const { return !root_.empty(); }
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // The entries of the folder `folder` that DOS sees, in name order. PathNotFound when there
    // is no such folder.
    DosError list(const DosPath& folder, std::vector<DirectoryEntry>& out) const;
    // The entry that `path` names; the root is a folder with an empty name. FileNotFound when
    // the last part is missing, PathNotFound when a folder on the way is.
    DosError find(const DosPath& path, DirectoryEntry& out) const;
    // The host folder where the last part of `path` is or would be made: PathNotFound when
    // the folders on the way are not all there.
    DosError folder_of(const DosPath& path, std::filesystem::path& out) const;
    // Where a new entry named by the last part of `path` goes on the host: its folder and the
    // DOS name, upper-case as DOS writes names.
    DosError new_entry(const DosPath& path, std::filesystem::path& out) const;

    struct Space {
        std::uint64_t total_bytes = 0;
        std::uint64_t free_bytes = 0;
    };
    [[nodiscard]] Space space() const;

  private:
    // The entry named `dos_name` in the host folder `folder`, if DOS sees one.
    bool lookup(const std::filesystem::path& folder, const std::string& dos_name,
                DirectoryEntry& out) const;
    // Whether `host` (an existing path) stays inside the drive once links are followed.
    [[nodiscard]] bool inside(const std::filesystem::path& host) const;
    bool describe(const std::filesystem::path& host, const std::string& dos_name,
                  DirectoryEntry& out) const;

    std::filesystem::path root_;  // canonical
};

}  // namespace tsrdesk::platform
