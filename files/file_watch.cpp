// inotify on the file's folder, the events of its name kept as one flag.
#include "files/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace tsrdesk::files {

namespace {

// A file is saved by a rename over it, or written in place and closed. Not IN_MODIFY: a file
// kept open beside it and rewritten in place (the book's bell, whose holder rewrites its record
// each minute) would wake the watcher at every write.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The folder itself went (or was renamed away): the file with it, and the watch.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

FileWatch::FileWatch(std::filesystem::path file)
    : file_(std::move(file)), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    start_watching();
}

void FileWatch::start_watching() {
    next_look_ = std::chrono::steady_clock::now() + kUnwatchedLook;
    if (inotify_.get() < 0) return;
    const std::filesystem::path folder =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    const int watch = ::inotify_add_watch(inotify_.get(), folder.c_str(),
                                          kFileEvents | kFolderEvents | IN_ONLYDIR);
    if (watch >= 0) watch_ = watch;
}

bool FileWatch::take_news() {
    if (inotify_.get() < 0) return false;
    const std::string name = file_.filename().string();
    alignas(inotify_event) std::array<char, 4096> buffer;
    bool news = false;
    for (;;) {
        const ssize_t n = ::read(inotify_.get(), buffer.data(), buffer.size());
        if (n <= 0) return news;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* event_name = buffer.data() + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) news = true;  // events were lost
            if (!watch_ || event.wd != *watch_) continue;
            if (event.mask & kFolderEvents) {
                // The path names another folder now, or none: watched again at the next look.
                news = true;
                if (!(event.mask & IN_IGNORED)) ::inotify_rm_watch(inotify_.get(), *watch_);
                watch_.reset();
                next_look_ = std::chrono::steady_clock::now();
                continue;
            }
            if (event.len > 0 && name == event_name) news = true;
        }
        news_ = news_ || news;
    }
}

bool FileWatch::changed() {
    take_news();
    if (!watch_ && std::chrono::steady_clock::now() >= next_look_) {
        start_watching();
        news_ = true;
    }
    const bool news = news_;
    news_ = false;
    return news;
}

}  // namespace tsrdesk::files
