// Temporary file, fsync, rename; POSIX calls because the standard library can neither create a
// file exclusively with the usual permissions nor flush it to the disk.
#include "picture/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "picture/picture_error.h"

namespace tsrdesk::picture {

namespace {

class TemporaryFile {
  public:
    // Creates a new file beside `target`; the name is random so that two writers never meet.
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::random_device random;
        const std::string hidden_name = '.' + target.filename().string();
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
            path_ = target;
            path_.replace_filename(hidden_name + suffix);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0)
            error_ = errno;
        else
            created_ = true;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !kept_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Each step returns 0 or the errno of its failure.
    [[nodiscard]] int opened() const { return error_; }
    [[nodiscard]] int write_all(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return 0;
    }
    [[nodiscard]] int finish() {
        if (::fsync(fd_) != 0) return errno;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) != 0 ? errno : 0;
    }
    [[nodiscard]] int rename_to(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
        kept_ = true;
        return 0;
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false;  // only a file this object made is removed
    bool kept_ = false;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string_view what) {
    const auto fail = [&](const std::string& why) {
        throw PictureError("cannot write " + std::string(what) + " " + path.string() + ": " + why);
    };
    if (!path.has_filename()) fail("the path names a directory, not a file");
    TemporaryFile file(path);
    int error = file.opened();
    if (error == 0) error = file.write_all(bytes);
    if (error == 0) error = file.finish();
    if (error == 0) error = file.rename_to(path);
    if (error != 0) fail(std::strerror(error));
}

}  // namespace tsrdesk::picture
