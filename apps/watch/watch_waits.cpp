// A poll on a signalfd, an inotify descriptor and a timerfd.
#include "apps/watch/watch_waits.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "files/folder_events.h"

namespace tsrdesk::app {

namespace {

using namespace std::chrono;

// The host's local time at `t`, to the second, as a count of local seconds.
local_seconds local_at(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                              day{static_cast<unsigned>(tm.tm_mday)}};
    return local_days{date} + hours{tm.tm_hour} + minutes{tm.tm_min} +
           seconds{std::min(tm.tm_sec, 59)};
}

// A book is saved by a rename over it, or written in place and closed. Not IN_MODIFY: the
// holder of the bell rewrites its record in place, which must wake nobody.
constexpr std::uint32_t kBookEvents =
    IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The folder itself went, or was renamed: the book with it, and the watch.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

std::time_t first_instant_reading(book::Moment local, std::time_t now) {
    const local_seconds wanted{local};
    if (local_at(now) >= wanted) return now;
    // The offset of now first, then the offsets where that leads (summer time begins or ends
    // on the way): an instant that reads the moment or later.
    std::time_t late = now;
    for (int step = 0; step < 4 && local_at(late) < wanted; ++step)
        late += std::max<std::time_t>(1, (wanted - local_at(late)).count());
    while (local_at(late) < wanted)
        late += 3600;
    // The earliest such instant after now: local time does not go back between now and there,
    // since the guess took the first coming of the moment.
    std::time_t early = now;
    while (late - early > 1) {
        const std::time_t middle = early + (late - early) / 2;
        (local_at(middle) >= wanted ? late : early) = middle;
    }
    return late;
}

WatchWaits::WatchWaits(const std::filesystem::path& book, const std::filesystem::path& bell)
    : book_name_(book.filename().string()), bell_name_(bell.filename().string()) {
    sigemptyset(&taken_);
    for (const int sig : {SIGINT, SIGTERM, SIGCHLD})
        sigaddset(&taken_, sig);
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaddset(&taken_, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &taken_, &before_);
    signals_.reset(::signalfd(-1, &taken_, SFD_NONBLOCK | SFD_CLOEXEC));
    timer_.reset(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    inotify_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotify_.get() >= 0) {
        const std::filesystem::path folder = bell.parent_path().empty() ? "." : bell.parent_path();
        watch_ = ::inotify_add_watch(inotify_.get(), folder.c_str(),
                                     kBookEvents | kFolderEvents | IN_ONLYDIR);
    }
}

WatchWaits::~WatchWaits() {
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void WatchWaits::arm(std::optional<std::time_t> wake_at) {
    itimerspec when{};
    // Far off when nothing is to come: the timer then only tells that the clock was set.
    constexpr std::time_t kFarOff = std::time_t{366} * 24 * 3600;
    when.it_value.tv_sec = wake_at.value_or(std::time(nullptr) + kFarOff);
    // Cancelled, and so readable, when the host's clock is set or the host resumes.
    ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
}

void WatchWaits::take_news(Woken& woken) {
    files::read_folder_events(inotify_.get(),
                              [&](const inotify_event& event, std::string_view name) {
                                  if (event.mask & IN_Q_OVERFLOW) woken.book = woken.bell = true;
                                  if (event.wd != watch_) return;
                                  if (event.mask & kFolderEvents) {
                                      // The path names another folder now, or none: looked at once
                                      // a minute.
                                      woken.book = true;
                                      if (!(event.mask & IN_IGNORED))
                                          ::inotify_rm_watch(inotify_.get(), watch_);
                                      watch_ = -1;
                                      return;
                                  }
                                  // The bell's holder writes its record in place, and only closes
                                  // the file when it ends (or a program standing by does): only
                                  // that is news to one standing by.
                                  if (name == bell_name_ && (event.mask & IN_CLOSE_WRITE))
                                      woken.bell = true;
                                  if (name == book_name_) woken.book = true;
                              });
}

WatchWaits::Woken WatchWaits::wait(std::optional<std::time_t> wake_at) {
    arm(wake_at);
    Woken woken;
    std::array<pollfd, 3> fds{{{signals_.get(), POLLIN, 0},
                               {timer_.get(), POLLIN, 0},
                               {watching() ? inotify_.get() : -1, POLLIN, 0}}};
    const int timeout = watching() ? -1 : kUnwatchedLookSeconds * 1000;
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready == 0) woken.book = true;  // the minute's look at an unwatched book
    if (ready <= 0) return woken;
    if (fds[0].revents & POLLIN) {
        signalfd_siginfo info{};
        while (::read(signals_.get(), &info, sizeof info) == sizeof info) {
            if (info.ssi_signo == SIGCHLD)
                woken.children = true;
            else
                woken.signal = static_cast<int>(info.ssi_signo);
        }
    }
    if (fds[1].revents & POLLIN) {
        std::uint64_t expiries = 0;
        // ECANCELED when the clock was set: a wake all the same.
        [[maybe_unused]] const ssize_t n = ::read(timer_.get(), &expiries, sizeof expiries);
        woken.time = true;
    }
    if (fds[2].revents & POLLIN) take_news(woken);
    return woken;
}

}  // namespace tsrdesk::app
