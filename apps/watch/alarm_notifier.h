// How the watch tells a person of an alarm: through the desktop's notification service
// (notify-send, from Debian's libnotify-bin), through a command of the person's own, or, with
// neither, by the terminal's bell and a line.
//
// A notifier runs as a process of its own and the watch goes on meanwhile; a notifier that
// fails is told of when it ends, and its alarm is told on the terminal then. The alarm's text is
// never part of a shell line: notify-send and the command get it as an argument of their own
// and in the environment.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::app {

// One alarm as the person is told it.
struct Alarm {
    std::string text;    // the appointment's text (UTF-8)
    book::Moment when;   // the start of the occurrence that rang (midnight for an all-day one)
    book::Moment alarm;  // when it was to ring: `when`, or its reminder ahead of it
    book::Moment rang;   // the minute it rang in: later than `alarm` for one that came late
    book::Repeat repeat = book::Repeat::Once;
    bool all_day = false;
    std::string notice;  // more to say (an appointment that rings no more); may be empty
};

// "2026-12-24 14:00 Dentist" ("2026-12-25 all day Birthday"), with "(late: it rang at 14:07)"
// and the notice after it. A reminder names the start, which it rings ahead of.
std::string alarm_line(const Alarm& alarm);

// The first executable file called `name` in the folders of `path` (a PATH value; empty means
// the system's default folders).
std::optional<std::filesystem::path> find_program(const std::string& name, const std::string& path);

class AlarmNotifier {
  public:
    enum class Way { Desktop, Command, Terminal };

    // A command line of the person's (`--command`), run by /bin/sh with the text as $1; or,
    // without one, notify-send where PATH has it, or the terminal. `book` is named to the
    // command. `bell`: whether `out` is a terminal, which a BEL character rings.
    AlarmNotifier(std::optional<std::string> command, std::filesystem::path book, std::ostream& out,
                  std::ostream& err, bool bell);

    [[nodiscard]] Way way() const { return way_; }
    // "through notify-send (/usr/bin/notify-send)", for the watch's first line.
    [[nodiscard]] std::string description() const;

    // Starts telling of `alarm`; the terminal way tells at once.
    void tell(const Alarm& alarm);
    // Reaps the notifiers that have ended (after SIGCHLD), telling on the terminal the alarms
    // of those that failed.
    void reap();

  private:
    void tell_on_terminal(const Alarm& alarm);
    void failed(const Alarm& alarm, const std::string& why);
    [[nodiscard]] std::vector<std::string> arguments(const Alarm& alarm) const;
    [[nodiscard]] std::vector<std::string> environment(const Alarm& alarm) const;

    std::optional<std::string> command_;
    std::filesystem::path book_;
    std::ostream& out_;
    std::ostream& err_;
    bool bell_;
    Way way_ = Way::Terminal;
    std::filesystem::path program_;  // notify-send, or /bin/sh for a command
    std::map<pid_t, Alarm> running_;
};

}  // namespace tsrdesk::app
