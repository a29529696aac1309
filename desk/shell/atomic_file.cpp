// Atomic replacement of a file: temporary file, fsync, rename, fsync of the directory.
#include "desk/shell/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tsrdesk::shell {

namespace {

std::string failed(const std::filesystem::path& path, std::string_view step) {
    return path.string() + ": cannot be saved (" + std::string(step) + "): " + std::strerror(errno);
}

// Writes all of `content`, going on after short writes and interruptions.
bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> write_atomically(const std::filesystem::path& path,
                                            std::string_view content) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return path.string() + ": cannot make its directory: " + ec.message();
    const std::filesystem::path temp = dir / ("." + path.filename().string() + ".new");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed(path, "temporary file");
    const bool written = write_all(fd, content) && ::fsync(fd) == 0;
    const std::string why = written ? "" : failed(path, "writing");
    if (::close(fd) != 0 && written) {
        std::filesystem::remove(temp, ec);
        return failed(path, "closing");
    }
    if (!written) {
        std::filesystem::remove(temp, ec);
        return why;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = failed(path, "renaming");
        std::filesystem::remove(temp, ec);
        return reason;
    }
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return std::nullopt;
}

}  // namespace tsrdesk::shell
