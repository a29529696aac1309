// What the watch sleeps on, and nothing else: the moment of the next alarm (a realtime timer,
// which the host's clock being set or the host waking from a suspend ends too), a change of the
// book or of its bell in the book's folder (inotify), a signal to end or a notifier that ended
// (a signalfd). An idle watch thus wakes only when it has something to do.
#pragma once

#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>

#include "desk/book/appointment.h"
#include "files/descriptor.h"

namespace tsrdesk::app {

// The first instant at which the host's local time reads `local` or later, from `now` on:
// an hour that summer time skips ends at its end, and of an hour that comes twice the first
// coming counts.
std::time_t first_instant_reading(book::Moment local, std::time_t now);

class WatchWaits {
  public:
    // Where the folder cannot be watched, the book is looked at this often.
    static constexpr int kUnwatchedLookSeconds = 60;

    struct Woken {
        bool time = false;      // the moment came, or the host's clock was set
        bool book = false;      // the book may have changed (or it is time for a look)
        bool bell = false;      // a program that had the bell open has closed it
        bool children = false;  // a notifier ended
        int signal = 0;         // SIGINT, SIGTERM or SIGHUP: the watch ends
    };

    // Blocks SIGINT, SIGTERM, SIGHUP (unless it is ignored, as under nohup) and SIGCHLD, to be
    // taken here, and watches the folder of `book` for it and for `bell`.
    WatchWaits(const std::filesystem::path& book, const std::filesystem::path& bell);
    ~WatchWaits();
    WatchWaits(const WatchWaits&) = delete;
    WatchWaits& operator=(const WatchWaits&) = delete;

    // Whether the folder is watched; when it is not, the book is looked at once a minute.
    [[nodiscard]] bool watching() const { return watch_ >= 0; }
    // Sleeps until something of the above happens, or until the instant `wake_at` when given.
    Woken wait(std::optional<std::time_t> wake_at);

  private:
    void arm(std::optional<std::time_t> wake_at);
    void take_news(Woken& woken);

    std::string book_name_, bell_name_;
    sigset_t taken_{};
    sigset_t before_{};
    files::Descriptor signals_;
    files::Descriptor inotify_;
    files::Descriptor timer_;
    int watch_ = -1;
};

}  // namespace tsrdesk::app
