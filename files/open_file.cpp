// Non-blocking opens checked by fstat before anything is read or written.
#include "files/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tsrdesk::files {

namespace {

[[noreturn]] void fail_with_errno() {
    const int error = errno;
    throw OpenError(std::strerror(error), error);
}

// The descriptor blocks from now on: O_NONBLOCK was for the open alone.
void make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) fail_with_errno();
}

}  // namespace

std::string kind_of(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

OpenFile open_for_reading(const std::filesystem::path& path, Accept accept) {
    OpenFile file;
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd.get() < 0) fail_with_errno();
    if (::fstat(file.fd.get(), &file.status) != 0) fail_with_errno();
    const mode_t mode = file.status.st_mode;
    const bool pipe_taken = accept == Accept::FileOrPipe && S_ISFIFO(mode);
    if (!S_ISREG(mode) && !pipe_taken)
        throw OpenError("it is " + kind_of(mode) + ", not a regular file" +
                            (accept == Accept::FileOrPipe ? " or a pipe" : ""),
                        0);
    make_blocking(file.fd.get());
    return file;
}

std::optional<std::string> read_to_end(int fd, std::size_t limit) {
    std::string text;
    // A file whose size is known is read into room made for it at once: growing the text as
    // it comes would copy it over and over, and for a while hold it twice.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uintmax_t>(st.st_size) <= limit)
        text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_with_errno();
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > limit) return std::nullopt;
    }
}

std::filesystem::path link_target(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    // As many hops as the kernel follows before it says ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) return at;
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error) return at;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    throw OpenError(std::strerror(ELOOP), ELOOP);
}

}  // namespace tsrdesk::files
