// The host folder behind drive C:.
#include "platform/dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "files/descriptor.h"

namespace tsrdesk::platform {

namespace fs = std::filesystem;

namespace {

// Links followed on the way to one entry before it counts as a loop, as the kernel counts.
constexpr int kMaxLinks = 40;

using files::Descriptor;

// The folder `name` in the folder `at`, if it is one and no link.
Descriptor open_subfolder(int at, const std::string& name) {
    return Descriptor(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// What the link `name` in the folder `at` holds.
std::optional<std::string> link_text(int at, const std::string& name) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(at, name.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The parts of a path, in order ("" for the separators of an absolute one left out).
std::vector<std::string> parts_of(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        if (slash > start) parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

fs::path path_of(const std::vector<std::string>& parts) {
    fs::path p;
    for (const auto& part : parts)
        p /= part;
    return p;
}

// An entry of the drive as DOS sees it: a folder or a regular file, nothing else.
bool describe(const struct stat& st, const std::string& dos_name, DirectoryEntry& out) {
    const bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) return false;
    out.dos_name = dos_name;
    out.attributes = directory ? dos_attribute::kDirectory : dos_attribute::kArchive;
    if ((st.st_mode & S_IWUSR) == 0) out.attributes |= dos_attribute::kReadOnly;
    out.size = directory ? 0
                         : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                               static_cast<std::uint64_t>(st.st_size), UINT32_MAX));
    out.stamp = dos_timestamp(static_cast<std::int64_t>(st.st_mtime));
    return true;
}

}  // namespace

DosError dos_error_of(int error, DosError fallback) {
    switch (error) {
        case ENOENT:
            return DosError::FileNotFound;
        case ENOTDIR:
            return DosError::PathNotFound;
        case EEXIST:
            return DosError::FileExists;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
        case ELOOP:
        case ENOTEMPTY:
            return DosError::AccessDenied;
        case EMFILE:
        case ENFILE:
            return DosError::TooManyOpenFiles;
        default:
            return fallback;
    }
}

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

struct HostDrive::Followed {
    fs::path target;
    struct stat st;
};

HostDrive::~HostDrive() {
    if (root_fd_ >= 0) ::close(root_fd_);
}

void HostDrive::mount(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec)
        throw std::invalid_argument("the drive folder " + folder.string() +
                                    " cannot be used: " + ec.message());
    if (!fs::is_directory(canonical, ec))
        throw std::invalid_argument("the drive folder " + folder.string() + " is not a folder");
    const int fd = ::open(canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::invalid_argument("the drive folder " + folder.string() +
                                    " cannot be used: " + std::strerror(errno));
    if (root_fd_ >= 0) ::close(root_fd_);
    root_fd_ = fd;
    root_ = canonical;
}

int HostDrive::open_folder(const fs::path& folder) const {
    Descriptor at(::fcntl(root_fd_, F_DUPFD_CLOEXEC, 0));
    for (const auto& part : folder) {
        if (at.get() < 0) return -1;
        at = open_subfolder(at.get(), part.string());
    }
    return at.release();
}

std::optional<std::string> HostDrive::host_name(int folder_fd, const std::string& dos_name) const {
    // The upper-case spelling sorts first among the spellings of a name, so when it is there
    // it is the one a listing shows.
    struct stat st {};
    if (::fstatat(folder_fd, dos_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return dos_name;
    const int listing = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const auto dos = fits_8_3(name);
        if (dos && *dos == dos_name && (!found || name < *found)) found = name;
    }
    ::closedir(dir);
    return found;
}

// Follows links part by part from the drive's own descriptor, the way the kernel resolves a
// path, with ".." stopping at the drive's root: a link given as an absolute path counts when it
// leads into the drive's folder, and then goes on from the root.
std::optional<HostDrive::Followed> HostDrive::follow(const fs::path& folder,
                                                     const std::string& name) const {
    std::vector<std::string> at;
    std::vector<Descriptor> folders;  // folders[i]: the descriptor of at[0..i]
    const auto current = [&] { return folders.empty() ? root_fd_ : folders.back().get(); };
    for (const auto& part : folder) {
        Descriptor next = open_subfolder(current(), part.string());
        if (next.get() < 0) return std::nullopt;
        at.push_back(part.string());
        folders.push_back(std::move(next));
    }
    std::deque<std::string> pending{name};
    int links = 0;
    struct stat st {};
    bool stated = false;
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        stated = false;
        if (part == ".") continue;
        if (part == "..") {
            if (at.empty()) return std::nullopt;
            at.pop_back();
            folders.pop_back();
            continue;
        }
        if (::fstatat(current(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        if (S_ISLNK(st.st_mode)) {
            const auto text = link_text(current(), part);
            if (!text || text->empty() || ++links > kMaxLinks) return std::nullopt;
            std::vector<std::string> parts;
            if ((*text)[0] == '/') {
                std::error_code ec;
                const fs::path real = fs::canonical(*text, ec);
                if (ec) return std::nullopt;
                const auto [r, h] =
                    std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
                if (r != root_.end()) return std::nullopt;
                at.clear();
                folders.clear();
                for (auto it = h; it != real.end(); ++it)
                    parts.push_back(it->string());
            } else {
                parts = parts_of(*text);
            }
            pending.insert(pending.begin(), parts.begin(), parts.end());
            continue;
        }
        if (!pending.empty()) {
            Descriptor next = open_subfolder(current(), part);
            if (next.get() < 0) return std::nullopt;
            folders.push_back(std::move(next));
        }
        at.push_back(part);
        stated = true;
    }
    if (!stated && ::fstat(current(), &st) != 0) return std::nullopt;
    return Followed{path_of(at), st};
}

DosError HostDrive::list(const DosPath& folder, std::vector<DirectoryEntry>& out) const {
    out.clear();
    DirectoryEntry dir;
    const DosError e = find(folder, dir);
    if (e != DosError::None || !dir.is_directory()) return DosError::PathNotFound;
    const Descriptor at(open_folder(dir.target));
    if (at.get() < 0) return DosError::PathNotFound;
    const int listing = ::openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        return DosError::PathNotFound;
    }
    std::vector<std::pair<std::string, std::string>> names;  // DOS name, host name
    while (const dirent* entry = ::readdir(d)) {
        const std::string host = entry->d_name;
        if (const auto dos = fits_8_3(host)) names.emplace_back(*dos, host);
    }
    ::closedir(d);
    // Host names that differ only in case give one DOS name: the first in byte order wins,
    // the same one that a lookup by name finds.
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && names[i].first == names[i - 1].first) continue;
        const auto followed = follow(dir.target, names[i].second);
        DirectoryEntry entry;
        if (!followed || !describe(followed->st, names[i].first, entry)) continue;
        entry.host = dir.target / names[i].second;
        entry.target = followed->target;
        out.push_back(std::move(entry));
    }
    return DosError::None;
}

DosError HostDrive::find(const DosPath& path, DirectoryEntry& out) const {
    if (!mounted()) return DosError::PathNotFound;
    DirectoryEntry at;
    struct stat st {};
    if (::fstat(root_fd_, &st) != 0 || !describe(st, "", at)) return DosError::PathNotFound;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const DosError missing =
            i + 1 == path.size() ? DosError::FileNotFound : DosError::PathNotFound;
        if (!at.is_directory()) return DosError::PathNotFound;
        const Descriptor folder(open_folder(at.target));
        if (folder.get() < 0) return DosError::PathNotFound;
        const auto name = host_name(folder.get(), path[i]);
        if (!name) return missing;
        const auto followed = follow(at.target, *name);
        DirectoryEntry next;
        if (!followed || !describe(followed->st, path[i], next)) return missing;
        next.host = at.target / *name;
        next.target = followed->target;
        at = std::move(next);
    }
    out = std::move(at);
    return DosError::None;
}

int HostDrive::open(const DirectoryEntry& entry, int flags) const {
    if (entry.target.empty()) {
        errno = EISDIR;
        return -1;
    }
    const Descriptor folder(open_folder(entry.target.parent_path()));
    if (folder.get() < 0) return -1;
    // Not blocking on what is no regular file (a FIFO swapped in meanwhile), and only a file.
    Descriptor fd(::openat(folder.get(), entry.target.filename().c_str(),
                           flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return -1;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

DosError HostDrive::parent_of(const DosPath& path, fs::path& out) const {
    if (path.empty()) return DosError::PathNotFound;
    DirectoryEntry dir;
    const DosPath parent(path.begin(), path.end() - 1);
    if (find(parent, dir) != DosError::None || !dir.is_directory()) return DosError::PathNotFound;
    out = dir.target;
    return DosError::None;
}

DosError HostDrive::create(const DosPath& path, int& fd) const {
    fs::path parent;
    if (const DosError e = parent_of(path, parent); e != DosError::None) return e;
    const Descriptor folder(open_folder(parent));
    if (folder.get() < 0) return DosError::PathNotFound;
    fd = ::openat(folder.get(), path.back().c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return DosError::None;
    // The folder it goes into has gone meanwhile.
    return errno == ENOENT ? DosError::PathNotFound : dos_error_of(errno, DosError::AccessDenied);
}

DosError HostDrive::make_folder(const DosPath& path) const {
    fs::path parent;
    if (const DosError e = parent_of(path, parent); e != DosError::None) return e;
    const Descriptor folder(open_folder(parent));
    if (folder.get() < 0) return DosError::PathNotFound;
    if (::mkdirat(folder.get(), path.back().c_str(), 0777) != 0) return DosError::AccessDenied;
    return DosError::None;
}

DosError HostDrive::remove(const DirectoryEntry& entry) const {
    const Descriptor folder(open_folder(entry.host.parent_path()));
    if (folder.get() < 0 || entry.host.empty()) return DosError::AccessDenied;
    if (::unlinkat(folder.get(), entry.host.filename().c_str(), 0) != 0)
        return DosError::AccessDenied;
    return DosError::None;
}

DosError HostDrive::remove_folder(const DirectoryEntry& entry) const {
    const Descriptor folder(open_folder(entry.host.parent_path()));
    if (folder.get() < 0 || entry.host.empty()) return DosError::AccessDenied;
    if (::unlinkat(folder.get(), entry.host.filename().c_str(), AT_REMOVEDIR) != 0)
        return DosError::AccessDenied;
    return DosError::None;
}

DosError HostDrive::rename(const DirectoryEntry& entry, const DosPath& to) const {
    fs::path parent;
    if (const DosError e = parent_of(to, parent); e != DosError::None) return e;
    const Descriptor from(open_folder(entry.host.parent_path()));
    const Descriptor into(open_folder(parent));
    if (from.get() < 0 || into.get() < 0 || entry.host.empty()) return DosError::AccessDenied;
    const std::string old_name = entry.host.filename().string();
    int done =
        ::renameat2(from.get(), old_name.c_str(), into.get(), to.back().c_str(), RENAME_NOREPLACE);
    // A file system that cannot refuse to replace: the caller has looked for the name.
    if (done != 0 && errno == EINVAL)
        done = ::renameat(from.get(), old_name.c_str(), into.get(), to.back().c_str());
    return done == 0 ? DosError::None : DosError::AccessDenied;
}

DosError HostDrive::set_read_only(const DirectoryEntry& entry, bool read_only) const {
    int fd = open(entry, O_RDONLY);
    if (fd < 0 && errno == EACCES) fd = open(entry, O_WRONLY);
    if (fd < 0) return DosError::AccessDenied;
    const Descriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return DosError::AccessDenied;
    const mode_t mode = read_only ? st.st_mode & ~0222u : st.st_mode | S_IWUSR;
    return ::fchmod(fd, mode & 07777) == 0 ? DosError::None : DosError::AccessDenied;
}

bool HostDrive::still_there(const DirectoryEntry& entry) const {
    const Descriptor folder(open_folder(entry.host.parent_path()));
    struct stat st {};
    return folder.get() >= 0 &&
           (entry.host.empty() ||
            ::fstatat(folder.get(), entry.host.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
}

HostDrive::Space HostDrive::space() const {
    struct statvfs vfs {};
    if (!mounted() || ::fstatvfs(root_fd_, &vfs) != 0) return {};
    return {static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize,
            static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize};
}

}  // namespace tsrdesk::platform
