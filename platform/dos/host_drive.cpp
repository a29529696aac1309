// The host folder behind drive C:.
#include "platform/dos/host_drive.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace tsrdesk::platform {

namespace fs = std::filesystem;

DosTimestamp dos_timestamp(std::int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    const int year = local.tm_year + 1900;
    if (year < 1980) return {};
    if (year > 2107)
        return {static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29),
                static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31)};
    DosTimestamp s;
    s.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                        (std::min(local.tm_sec, 59) / 2));
    s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                                        local.tm_mday);
    return s;
}

std::optional<std::int64_t> unix_seconds(DosTimestamp stamp) {
    std::tm local{};
    local.tm_year = (stamp.date >> 9) + 80;
    local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
    local.tm_mday = stamp.date & 0x1F;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 0x3F;
    local.tm_sec = (stamp.time & 0x1F) * 2;
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return std::nullopt;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

void stamp_file(int fd, DosTimestamp stamp) {
    const auto seconds = unix_seconds(stamp);
    if (!seconds) return;
    const struct timespec times[2] = {{*seconds, 0}, {*seconds, 0}};
    ::futimens(fd, times);
}

void HostDrive::mount(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec)
        throw std::invalid_argument("the drive folder " + folder.string() +
                                    " cannot be used: " + ec.message());
    if (!fs::is_directory(canonical, ec))
        throw std::invalid_argument("the drive folder " + folder.string() + " is not a folder");
    root_ = canonical;
}

bool HostDrive::inside(const fs::path& host) const {
    std::error_code ec;
    const fs::path real = fs::canonical(host, ec);
    if (ec) return false;
    const auto [r, h] = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
    return r == root_.end();
}

bool HostDrive::describe(const fs::path& host, const std::string& dos_name,
                         DirectoryEntry& out) const {
    struct stat st {};
    // stat follows links: the entry is what it leads to, once it is known to stay inside.
    if (::stat(host.c_str(), &st) != 0) return false;
    const bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) return false;
    out.dos_name = dos_name;
    out.host = host;
    out.attributes = directory ? dos_attribute::kDirectory : dos_attribute::kArchive;
    if ((st.st_mode & S_IWUSR) == 0) out.attributes |= dos_attribute::kReadOnly;
    out.size = directory ? 0
                         : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                               static_cast<std::uint64_t>(st.st_size), UINT32_MAX));
    out.stamp = dos_timestamp(static_cast<std::int64_t>(st.st_mtime));
    return true;
}

DosError HostDrive::list(const DosPath& folder, std::vector<DirectoryEntry>& out) const {
    out.clear();
    DirectoryEntry dir;
    const DosError e = find(folder, dir);
    if (e != DosError::None || !dir.is_directory()) return DosError::PathNotFound;
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> names;  // DOS name, host entry
    for (fs::directory_iterator it(dir.host, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string host_name = it->path().filename().string();
        if (const auto dos = fits_8_3(host_name)) names.emplace_back(*dos, it->path());
    }
    // Host names that differ only in case give one DOS name: the first in byte order wins,
    // the same one that a lookup by name finds.
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && names[i].first == names[i - 1].first) continue;
        if (fs::is_symlink(names[i].second, ec) && !inside(names[i].second)) continue;
        DirectoryEntry entry;
        if (describe(names[i].second, names[i].first, entry)) out.push_back(std::move(entry));
    }
    return DosError::None;
}

bool HostDrive::lookup(const fs::path& folder, const std::string& dos_name,
                       DirectoryEntry& out) const {
    std::error_code ec;
    // The upper-case spelling sorts first among the spellings of a name, so when it is there
    // it is the one a listing shows.
    fs::path candidate = folder / dos_name;
    if (!fs::exists(fs::symlink_status(candidate, ec))) {
        candidate.clear();
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string host_name = it->path().filename().string();
            const auto dos = fits_8_3(host_name);
            if (dos && *dos == dos_name && (candidate.empty() || it->path() < candidate))
                candidate = it->path();
        }
        if (candidate.empty()) return false;
    }
    if (fs::is_symlink(candidate, ec) && !inside(candidate)) return false;
    return describe(candidate, dos_name, out);
}

DosError HostDrive::find(const DosPath& path, DirectoryEntry& out) const {
    if (!mounted()) return DosError::PathNotFound;
    DirectoryEntry at;
    if (!describe(root_, "", at)) return DosError::PathNotFound;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool last = i + 1 == path.size();
        if (!at.is_directory()) return DosError::PathNotFound;
        DirectoryEntry next;
        if (!lookup(at.host, path[i], next))
            return last ? DosError::FileNotFound : DosError::PathNotFound;
        at = std::move(next);
    }
    out = std::move(at);
    return DosError::None;
}

DosError HostDrive::folder_of(const DosPath& path, fs::path& out) const {
    if (path.empty()) return DosError::PathNotFound;
    DirectoryEntry dir;
    const DosPath parent(path.begin(), path.end() - 1);
    if (find(parent, dir) != DosError::None || !dir.is_directory()) return DosError::PathNotFound;
    out = dir.host;
    return DosError::None;
}

DosError HostDrive::new_entry(const DosPath& path, fs::path& out) const {
    fs::path folder;
    if (const DosError e = folder_of(path, folder); e != DosError::None) return e;
    out = folder / path.back();
    return DosError::None;
}

HostDrive::Space HostDrive::space() const {
    struct statvfs vfs {};
    if (!mounted() || ::statvfs(root_.c_str(), &vfs) != 0) return {};
    return {static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize,
            static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize};
}

}  // namespace tsrdesk::platform
