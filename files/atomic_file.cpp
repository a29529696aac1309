// Temporary file, fsync, rename, fsync of the directory; POSIX calls, because the standard
// library can neither create a file exclusively with given permissions nor flush it to disk.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "files/descriptor.h"
#include "files/open_file.h"

namespace tsrdesk::files {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw AtomicWriteError(what + ": " + std::strerror(errno), false);
}

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Opens the temporary file: the fixed one, emptied, or a fresh hidden name beside `path`.
std::filesystem::path open_temporary(const std::filesystem::path& path, const AtomicWrite& how,
                                     Descriptor& fd) {
    // Not blocking: a FIFO left at the fixed name would otherwise wait for a reader forever.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    if (!how.temporary.empty()) {
        fd.reset(::open(how.temporary.c_str(), kFlags | O_TRUNC, how.new_file_mode));
        struct stat st {};
        const bool fifo = fd.get() < 0 && errno == ENXIO;  // a FIFO without a reader
        if (fifo || (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && !S_ISREG(st.st_mode))) {
            fd.reset(-1);
            throw AtomicWriteError("cannot create " + how.temporary.string() +
                                       ": something other than a file is in its place; remove it",
                                   false);
        }
        if (fd.get() < 0) fail("cannot create " + how.temporary.string());
        return how.temporary;
    }
    std::random_device random;
    std::filesystem::path temp;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
        std::string name = ".";  // appended piece by piece: GCC 12 warns falsely on a + chain
        name += path.filename().string();
        name += suffix;
        temp = path.parent_path() / name;
        fd.reset(::open(temp.c_str(), kFlags | O_EXCL, how.new_file_mode));
        if (fd.get() >= 0 || errno != EEXIST) break;
    }
    if (fd.get() < 0) fail("cannot create " + temp.string());
    return temp;
}

// A device or a pipe cannot be replaced by a file: the content goes into it as into a stream.
// A FIFO is opened as any writer opens one, waiting for its reader: the person named it to
// pipe the content into a program.
void write_into(const std::filesystem::path& path, std::string_view content) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) fail("cannot open " + path.string());
    write_all(fd.get(), content);
    if (fd.close() != 0) fail("cannot close " + path.string());
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path_given, std::string_view content,
                           const AtomicWrite& how) {
    const auto step = [&](WriteStep s) {
        if (how.observer) how.observer(s);
    };
    if (!path_given.has_filename())
        throw AtomicWriteError("the path names a directory, not a file", false);
    std::filesystem::path path;
    struct stat present {};
    if (::stat(path_given.c_str(), &present) == 0) {
        if (S_ISCHR(present.st_mode) || S_ISFIFO(present.st_mode)) {
            write_into(path_given, content);
            return;
        }
        if (!S_ISREG(present.st_mode))
            throw AtomicWriteError(S_ISDIR(present.st_mode)
                                       ? "it is a directory"
                                       : "it is neither a regular file nor a device or a pipe",
                                   false);
        std::error_code error;
        path = std::filesystem::canonical(path_given, error);
        if (error) path = path_given;
    } else {
        // A dangling symbolic link: the file it names is made, and the link stays.
        try {
            path = link_target(path_given);
        } catch (const OpenError& e) {
            throw AtomicWriteError("cannot follow " + path_given.string() + ": " + e.what(), false);
        }
    }
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    Descriptor fd;
    std::filesystem::path temp;
    bool renamed = false;
    try {
        temp = open_temporary(path, how, fd);
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
            fail("cannot set the permissions of " + temp.string());
        step(WriteStep::TempOpened);
        const std::size_t half = content.size() / 2;
        write_all(fd.get(), content.substr(0, half));
        step(WriteStep::HalfWritten);
        write_all(fd.get(), content.substr(half));
        step(WriteStep::Written);
        if (::fsync(fd.get()) != 0) fail("cannot sync");
        if (fd.close() != 0) fail("cannot close");
        step(WriteStep::Synced);
        if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename " + temp.string());
        renamed = true;
        step(WriteStep::Renamed);
        Descriptor directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.get() < 0 || ::fsync(directory.get()) != 0)
            fail("cannot sync the directory " + dir.string());
        step(WriteStep::DirectorySynced);
    } catch (const std::exception& e) {
        if (!renamed && !temp.empty()) ::unlink(temp.c_str());
        throw AtomicWriteError(e.what(), renamed);
    }
}

}  // namespace tsrdesk::files
