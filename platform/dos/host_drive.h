// Drive C: as a folder of the host. A DOS path is found part by part among the entries of
// the host folders whose names fit 8.3, without regard to case; entries whose names do not
// fit are not there for DOS, and nothing outside the folder is reachable: ".." stops at its
// root, a symbolic link that leads out of it is not there either, and every file operation
// goes from the folder's own descriptor through no link, so that nothing swapped in on the
// host meanwhile (a link, or another folder in the drive's place) leads anywhere else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
    // Where the entry is, relative to the drive's folder and through no link: `host` as it is
    // named (a link itself, which deleting and renaming take), `target` what it leads to once
    // links are followed (the same path for anything but a link).
    std::filesystem::path host, target;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    DosTimestamp stamp;
    [[nodiscard]] bool is_directory() const {
        return (attributes & dos_attribute::kDirectory) != 0;
    }
};

// The DOS error for the host's `error` (an errno value), `fallback` for one DOS has no word for.
DosError dos_error_of(int error, DosError fallback);

class HostDrive {
  public:
    HostDrive() = default;
    ~HostDrive();
    HostDrive(const HostDrive&) = delete;
    HostDrive& operator=(const HostDrive&) = delete;

    // Makes `folder` the drive. Throws std::invalid_argument saying why when it is no folder.
    // The folder is held open: everything a program does happens in it, even once it has been
    // moved, replaced or removed on the host meanwhile.
    void mount(const std::filesystem::path& folder);
    [[nodiscard]] bool mounted() const { return root_fd_ >= 0; }
    // The folder as it was named when it was mounted, for messages.
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // The entries of the folder `folder` that DOS sees, in name order. PathNotFound when there
    // is no such folder.
    DosError list(const DosPath& folder, std::vector<DirectoryEntry>& out) const;
    // The entry that `path` names; the root is a folder with an empty name. FileNotFound when
    // the last part is missing, PathNotFound when a folder on the way is.
    DosError find(const DosPath& path, DirectoryEntry& out) const;

    // Opens the file `entry` leads to with open(2)'s `flags`: -1 with errno set when it cannot
    // (ELOOP when a link has been put on the way since it was found).
    [[nodiscard]] int open(const DirectoryEntry& entry, int flags) const;
    // Makes and opens, for reading and writing, the new file named by the last part of `path`
    // (upper-case, as DOS writes names). PathNotFound when the folders on the way are not all
    // there; FileExists when something has that name.
    DosError create(const DosPath& path, int& fd) const;
    DosError make_folder(const DosPath& path) const;
    // Deletes the file (or the link) `entry`; removes the empty folder `entry`.
    DosError remove(const DirectoryEntry& entry) const;
    DosError remove_folder(const DirectoryEntry& entry) const;
    // Gives `entry` the new name and place `to`, which must not exist.
    DosError rename(const DirectoryEntry& entry, const DosPath& to) const;
    // Makes the file `entry` leads to read-only for DOS (no write permission) or writable.
    DosError set_read_only(const DirectoryEntry& entry, bool read_only) const;
    // Whether `entry` is still where it was found.
    [[nodiscard]] bool still_there(const DirectoryEntry& entry) const;

    struct Space {
        std::uint64_t total_bytes = 0;
        std::uint64_t free_bytes = 0;
    };
    [[nodiscard]] Space space() const;

  private:
    struct Followed;
    // The real folder `folder` (a path inside the drive through no link) as a descriptor to
    // look into; -1 when it is not there (or no longer a folder of its own).
    [[nodiscard]] int open_folder(const std::filesystem::path& folder) const;
    // The host's name of the entry that DOS calls `dos_name` in the real folder `folder`.
    [[nodiscard]] std::optional<std::string> host_name(int folder_fd,
                                                       const std::string& dos_name) const;
    // Where the entry `name` of the real folder `folder` leads once links are followed, as
    // long as they stay inside the drive.
    [[nodiscard]] std::optional<Followed> follow(const std::filesystem::path& folder,
                                                 const std::string& name) const;
    // The real folder where a new entry named by the last part of `path` goes.
    DosError parent_of(const DosPath& path, std::filesystem::path& out) const;

    std::filesystem::path root_;  // canonical
    int root_fd_ = -1;
};

}  // namespace tsrdesk::platform
