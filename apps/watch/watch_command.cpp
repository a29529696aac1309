// The watch's command line, its messages, and its loop: wake, ring, sleep until the next alarm.
#include "apps/watch/watch_command.h"

#include <unistd.h>

#include <cstring>
#include <ostream>

#include "apps/command_book.h"
#include "apps/command_options.h"
#include "apps/desk_clock.h"
#include "apps/watch/alarm_notifier.h"
#include "apps/watch/watch_ringer.h"
#include "apps/watch/watch_waits.h"
#include "desk/book/book_error.h"
#include "desk/book/book_file.h"
#include "files/open_file.h"

namespace tsrdesk::app {

namespace {

std::string signal_name(int sig) {
    const char* name = sigabbrev_np(sig);
    return name ? std::string("SIG") + name : "signal " + std::to_string(sig);
}

// Says what the watch does now: whether it rings, or who does, and what is wrong with the book.
class WatchReport {
  public:
    WatchReport(const std::filesystem::path& book, std::ostream& err)
        : book_(book.string()), err_(err) {}

    void after(const WatchRinger& ringer, const WatchRinger::Wake& wake) {
        if (ringer.rings() && (wake.took_bell && standing_by_)) {
            err_ << "tsrdesk watch: " << ringer.holder() << " has ended; this watch rings the "
                 << "alarms of " << book_ << " from now on\n";
        } else if (!ringer.rings() && !standing_by_) {
            err_ << "tsrdesk watch: the alarms of " << book_ << " are rung by " << ringer.holder()
                 << " now; this watch stands by and takes over once it has ended\n";
        }
        standing_by_ = !ringer.rings();
        if (wake.problem && wake.problem != problem_)
            err_ << "tsrdesk watch: " << *wake.problem
                 << "; the watch goes on with the book as it last read it, and reads it again "
                    "when the file changes\n";
        else if (!wake.problem && problem_)
            err_ << "tsrdesk watch: the book " << book_ << " reads again\n";
        problem_ = wake.problem;
        err_.flush();
    }

  private:
    std::string book_;
    std::ostream& err_;
    bool standing_by_ = false;
    std::optional<std::string> problem_;
};

int watch(const std::filesystem::path& path, std::optional<std::string> command, std::ostream& out,
          std::ostream& err) {
    const DeskClock clock{DeskOptions{}};
    WatchRinger ringer(path, clock.now());
    AlarmNotifier notifier(std::move(command), path, out, err, ::isatty(STDOUT_FILENO) == 1);
    WatchWaits waits(files::link_target(path), ringer.bell_path());
    err << "tsrdesk watch: watching " << path.string() << "; its alarms ring "
        << notifier.description() << "\n";
    if (!waits.watching())
        err << "tsrdesk watch: note: the folder of the book cannot be watched (inotify), so "
               "the watch looks at the book once a minute\n";
    err.flush();
    WatchReport report(path, err);
    for (bool due = true;;) {
        if (due) {
            const WatchRinger::Wake wake = ringer.wake(clock.now());
            report.after(ringer, wake);
            for (const WatchRinger::Rang& r : wake.rang)
                notifier.tell({r.appointment.text, r.when, r.alarm, r.at, r.appointment.repeat,
                               r.appointment.all_day, r.notice});
        }
        std::optional<std::time_t> wake_at;
        if (const auto next = ringer.next_alarm())
            wake_at = first_instant_reading(*next, std::time(nullptr));
        const WatchWaits::Woken woken = waits.wait(wake_at);
        // News of other files in the folder (a transaction's lock, its temporary file) wakes
        // the poll, but not the ringer.
        due = woken.time || woken.book || woken.bell;
        if (woken.children) notifier.reap();
        if (woken.signal != 0) {
            ringer.stop(clock.now());
            notifier.reap();
            err << "tsrdesk watch: stopped by " << signal_name(woken.signal) << "\n";
            return 0;
        }
    }
}

}  // namespace

int run_watch_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const CommandLine line = parse_options(args, {"book", "command"});
        if (!line.words.empty())
            throw CommandRefusal{"watch takes no argument \"" + line.words.front() + "\"", true};
        std::optional<std::string> command;
        if (const auto c = line.options.find("command"); c != line.options.end()) {
            if (c->second.find_first_not_of(" \t") == std::string::npos)
                throw CommandRefusal{
                    "--command needs a command line, such as --command "
                    "'espeak \"$1\"' (the alarm's text is $1)",
                    true};
            command = c->second;
        }
        const std::filesystem::path path = book_path(line);
        book::BookFile file(path);
        load_existing(file, line);
        if (file.missing()) {
            // The default book before its first appointment: its folder is tsrdesk's own, and
            // the bell needs it.
            std::filesystem::create_directories(path.parent_path());
            err << "tsrdesk watch: note: there is no book yet at " << path.string()
                << "; its alarms ring as appointments are added\n";
        }
        return watch(path, std::move(command), out, err);
    } catch (const CommandRefusal& r) {
        return report_refusal(args[0], r, err);
    } catch (const book::BookError& e) {
        err << "tsrdesk watch: " << e.what() << '\n';
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        err << "tsrdesk watch: cannot make the book's folder: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tsrdesk::app
