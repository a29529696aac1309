// Opening a file that a person or another file named without ever waiting on what it turns out
// to be: a FIFO that no program writes, a terminal or a device would otherwise hold the caller
// in open(2) or read(2) for ever.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "files/descriptor.h"

namespace tsrdesk::files {

// What a path may name to be read.
enum class Accept {
    RegularFile,
    FileOrPipe,  // also a FIFO or a pipe (`<(command)`), read as a stream to its end
};

// Why a file could not be opened, read or written: the system's reason ("No such file or
// directory") or what the path names instead of a file ("it is a FIFO (named pipe), not a
// regular file"), without the path, which the caller names. error() is errno, 0 for a file of
// the wrong kind.
class OpenError : public std::runtime_error {
  public:
    OpenError(const std::string& reason, int error) : std::runtime_error(reason), error_(error) {}
    [[nodiscard]] int error() const { return error_; }

  private:
    int error_;
};

struct OpenFile {
    Descriptor fd;
    struct stat status {};
};

// Opens `path` read-only with O_NONBLOCK, so that open(2) returns at once whatever the path
// names, then lets fstat say what it is: anything that `accept` does not take is closed unread
// and refused with OpenError. The descriptor given back blocks again, so that a pipe is read
// to its end; a FIFO that no program writes reads as empty.
OpenFile open_for_reading(const std::filesystem::path& path, Accept accept = Accept::RegularFile);

// Reads `fd` to its end: nullopt when it holds more than `limit` bytes. Throws OpenError when a
// read fails.
std::optional<std::string> read_to_end(int fd, std::size_t limit);

// What a file's type is, for messages: "a directory", "a FIFO (named pipe)", "a socket", ...
std::string kind_of(mode_t mode);

// Where `path` leads once the symbolic links that it names are followed, hop by hop, also to a
// target that does not exist (a dangling link): the file that a write to `path` creates or
// replaces, and the directory where its temporary file and lock belong. A path that is no
// link comes back as it is. Throws OpenError (ELOOP) for links that lead round in a circle.
std::filesystem::path link_target(const std::filesystem::path& path);

}  // namespace tsrdesk::files
