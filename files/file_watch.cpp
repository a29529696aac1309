// inotify on the file's folder, the events of its name kept as one flag.
#include "files/file_watch.h"

#include <sys/inotify.h>

#include "files/folder_events.h"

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
    const std::string file_name = file_.filename().string();
    bool news = false;
    read_folder_events(inotify_.get(), [&](const inotify_event& event, std::string_view name) {
        if (event.mask & IN_Q_OVERFLOW) news = true;  // events were lost
        if (!watch_ || event.wd != *watch_) return;
        if (event.mask & kFolderEvents) {
            // The path names another folder now, or none: watched again at the next look.
            news = true;
            if (!(event.mask & IN_IGNORED)) ::inotify_rm_watch(inotify_.get(), *watch_);
            watch_.reset();
            next_look_ = std::chrono::steady_clock::now();
            return;
        }
        if (name == file_name) news = true;
    });
    news_ = news_ || news;
    return news;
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
