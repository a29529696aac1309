// Tells a program that shows a file when the file may have changed, without looking at it
// again and again: an inotify watch on its folder, for its name (a file saved whole is replaced
// by another renamed over it, which a watch on the file itself would not follow).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "files/descriptor.h"

namespace tsrdesk::files {

class FileWatch {
  public:
    // Where the folder cannot be watched (it does not exist yet, inotify is out of watches),
    // changed() says "maybe" once in this long, and the watch is tried again then.
    static constexpr std::chrono::minutes kUnwatchedLook{1};

    explicit FileWatch(std::filesystem::path file);

    // Readable when news of the folder waits: for a poll loop, which calls take_news() then.
    // The same descriptor for the watch's life; -1 when inotify is not there at all.
    [[nodiscard]] int fd() const { return inotify_.get(); }
    // Reads the news that waits, never blocking, and keeps whether any was of the file; returns
    // whether any was (news of other files in the folder is read and dropped).
    bool take_news();
    // Whether the file may have changed since the last call: it was written, replaced, created
    // or removed, or it is not watched and a look is due.
    bool changed();

  private:
    void start_watching();

    std::filesystem::path file_;
    Descriptor inotify_;
    std::optional<int> watch_;  // the folder's watch, while there is one
    bool news_ = true;          // the first call says "maybe": nothing is known of before the watch
    std::chrono::steady_clock::time_point next_look_{};
};

}  // namespace tsrdesk::files
