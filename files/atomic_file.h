// Replacing a file so that it holds either its old or its new content at every instant, even
// when the program dies or the machine loses power halfway.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tsrdesk::files {

// The steps of a write, in order; a test can stop the writing process at each.
enum class WriteStep {
    TempOpened,      // the temporary file exists, empty
    HalfWritten,     // half of the content is in it
    Written,         // all of it
    Synced,          // fsync of the temporary file returned
    Renamed,         // it has replaced the file
    DirectorySynced  // fsync of the directory returned: the rename is on disk
};

using WriteObserver = std::function<void(WriteStep)>;

struct AtomicWrite {
    // The temporary file. Empty: a fresh name beside the file, made exclusively, so that two
    // writers never share one. A fixed name is for a caller that holds a lock on the file: a
    // write cut short then leaves no stray file behind, the next write takes it over.
    std::filesystem::path temporary;
    // The permission bits of a new file, less the umask; a file that exists keeps its own.
    mode_t new_file_mode = 0666;
    // Told of each step done; an exception it throws is a failure of that step.
    WriteObserver observer;
};

// Why a write failed: the step and the system's reason ("cannot create .../.a.new: No such
// file or directory"), and whether the new content is in place all the same (a failure after
// the rename: only the directory's sync is in doubt).
class AtomicWriteError : public std::runtime_error {
  public:
    AtomicWriteError(const std::string& reason, bool replaced)
        : std::runtime_error(reason), replaced_(replaced) {}
    [[nodiscard]] bool replaced() const { return replaced_; }

  private:
    bool replaced_;
};

// Writes `content` to a temporary file beside `path`, fsyncs it, renames it over `path` and
// fsyncs the directory. On a failure before the rename the temporary file is removed and
// `path` is left as it was. A symbolic link is followed: the file it names is replaced and the
// link stays. A character device or a pipe (/dev/stdout, a FIFO) is written into, as it cannot
// be replaced; a directory or any other kind of file is refused. Throws AtomicWriteError.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           const AtomicWrite& how = {});

}  // namespace tsrdesk::files
