// Polls a non-blocking flock, so that a program holding the lock for ever cannot hang us.
#include "desk/book/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "desk/book/book_error.h"

namespace tsrdesk::book {

std::filesystem::path FileLock::lock_path(const std::filesystem::path& book) {
    std::string name = ".";  // appended piece by piece, see temporary_path
    name += book.filename().string();
    name += ".lock";
    return book.parent_path() / name;
}

FileLock::FileLock(const std::filesystem::path& book, std::chrono::milliseconds patience) {
    const std::filesystem::path path = lock_path(book);
    // Not blocking: whatever stands at the lock's name, open returns at once.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0)
        throw BookError("cannot lock " + book.string() + ": cannot open " + path.string() + ": " +
                        std::strerror(errno));
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) {
            ::close(fd_);
            if (error != EWOULDBLOCK)
                throw BookError("cannot lock " + path.string() + ": " + std::strerror(error));
            throw BookError(book.string() + " is being changed by another program, which holds " +
                            path.string() + "; nothing was changed: try again when it is done");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FileLock::~FileLock() {
    ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace tsrdesk::book
