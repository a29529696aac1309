// Temporary file, fsync, rename, fsync of the directory.
#include "desk/book/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "desk/book/book_error.h"

namespace tsrdesk::book {

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // Closes now, so that an error of close (a failed delayed write) is seen.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(system_error("cannot write"));
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void sync_directory(const std::filesystem::path& dir) {
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw std::runtime_error(system_error("cannot sync the directory " + dir.string()));
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& path) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + name + ".new".
    std::string name = ".";
    name += path.filename().string();
    name += ".new";
    return path.parent_path() / name;
}

void save_atomically(const std::filesystem::path& path, std::string_view content,
                     const SaveObserver& observer) {
    const auto step = [&](SaveStep s) {
        if (observer) observer(s);
    };
    const std::filesystem::path temp = temporary_path(path);
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    bool renamed = false;
    try {
        mode_t mode = 0600;
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
        Descriptor fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0) throw std::runtime_error(system_error("cannot create " + temp.string()));
        if (::fchmod(fd.get(), mode) != 0)
            throw std::runtime_error(
                system_error("cannot set the permissions of " + temp.string()));
        step(SaveStep::TempOpened);
        const std::size_t half = content.size() / 2;
        write_all(fd.get(), content.substr(0, half));
        step(SaveStep::HalfWritten);
        write_all(fd.get(), content.substr(half));
        step(SaveStep::Written);
        if (::fsync(fd.get()) != 0) throw std::runtime_error(system_error("cannot sync"));
        if (fd.close() != 0) throw std::runtime_error(system_error("cannot close"));
        step(SaveStep::Synced);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw std::runtime_error(system_error("cannot rename " + temp.string()));
        renamed = true;
        step(SaveStep::Renamed);
        sync_directory(dir);
        step(SaveStep::DirectorySynced);
    } catch (const std::exception& e) {
        if (!renamed) ::unlink(temp.c_str());
        const std::string outcome = renamed ? "; the new content is in place but may not be on "
                                              "disk yet"
                                            : "; the file is unchanged";
        throw BookError("cannot save " + path.string() + ": " + e.what() + outcome);
    }
}

}  // namespace tsrdesk::book
