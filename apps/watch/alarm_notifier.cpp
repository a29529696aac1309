// Starting notify-send or the person's command for an alarm, and the terminal's bell and line.
#include "apps/watch/alarm_notifier.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>

#include "desk/book/fields.h"
#include "desk/book/late_ring.h"

extern char** environ;

namespace tsrdesk::app {

namespace {

using namespace std::chrono;

std::string time_of(book::Moment m) {
    return book::format_moment(m).substr(11);
}

// What a process's end says, for a message.
std::string ending(int status) {
    if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = sigabbrev_np(WTERMSIG(status));
        return "was killed by " + std::string(name ? std::string("SIG") + name : "a signal");
    }
    return "ended";
}

// Spawns `program` with `args` and `env`, its standard input /dev/null and its signal mask
// empty (the watch blocks the signals it takes through a signalfd, and a mask is inherited).
// The process id, or the reason it could not be started.
struct Spawned {
    pid_t pid = -1;
    std::string why;
};
Spawned spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    Spawned spawned;
    const int error =
        posix_spawn(&spawned.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        spawned.pid = -1;
        spawned.why = std::strerror(error);
    }
    return spawned;
}

// When the occurrence starts: "2026-12-24 14:00", or "2026-12-25 all day".
std::string start_of(const Alarm& alarm) {
    const std::string moment = book::format_moment(alarm.when);
    return alarm.all_day ? moment.substr(0, 10) + " all day" : moment;
}

}  // namespace

std::string alarm_line(const Alarm& alarm) {
    std::string line = start_of(alarm) + ' ' + alarm.text;
    // The line begins with the start, which a late alarm without a reminder was due at, so it
    // need only say when it rang.
    if (book::rang_late(alarm.alarm, alarm.rang))
        line += " (late: it rang at " + time_of(alarm.rang) + ")";
    if (!alarm.notice.empty()) line += ' ' + alarm.notice;
    return line;
}

std::optional<std::filesystem::path> find_program(const std::string& name,
                                                  const std::string& path) {
    const std::string folders = path.empty() ? "/usr/local/bin:/usr/bin:/bin" : path;
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(at, end - at);
        at = end + 1;
        if (folder.empty()) continue;  // the current folder is no place to find a notifier
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

AlarmNotifier::AlarmNotifier(std::optional<std::string> command, std::filesystem::path book,
                             std::ostream& out, std::ostream& err, bool bell)
    : command_(std::move(command)), book_(std::move(book)), out_(out), err_(err), bell_(bell) {
    if (command_) {
        way_ = Way::Command;
        program_ = "/bin/sh";
        return;
    }
    const char* path = std::getenv("PATH");
    if (const auto found = find_program("notify-send", path ? path : "")) {
        way_ = Way::Desktop;
        program_ = *found;
    }
}

std::string AlarmNotifier::description() const {
    switch (way_) {
        case Way::Desktop:
            return "through the desktop's notifications (" + program_.string() + ")";
        case Way::Command:
            return "by running the command " + *command_;
        case Way::Terminal:
            break;
    }
    return "here, with the terminal's bell and a line (there is no notify-send on PATH: Debian's "
           "libnotify-bin has it, for the desktop's notifications)";
}

std::vector<std::string> AlarmNotifier::arguments(const Alarm& alarm) const {
    const std::optional<std::string> due = book::due_note(alarm.alarm, alarm.rang);
    // $1 stays the text alone, for a command that logs it or looks for words in it.
    if (way_ == Way::Command)
        return {"/bin/sh", "-c", *command_, "tsrdesk-watch", alarm.text, due.value_or("")};
    const bool reminder = alarm.alarm != alarm.when;
    std::string body = (due && !reminder ? "Due "
                        : alarm.all_day  ? "On "
                                         : "At ") +
                       start_of(alarm);
    if (due && reminder)
        body += "; its reminder, " + *due + ", rang late, at " + time_of(alarm.rang);
    else if (due)
        body += "; it rang late, at " + time_of(alarm.rang);
    if (alarm.repeat != book::Repeat::Once)
        body += " (" + std::string(book::repeat_name(alarm.repeat)) + ")";
    if (!alarm.notice.empty()) body += ". " + alarm.notice;
    // The text is the summary, which notification services show as plain text (the body may be
    // read as markup); "--" keeps a text that begins with a dash from being an option.
    return {program_.filename().string(),
            "--app-name=tsrdesk",
            "--urgency=critical",
            "--icon=appointment-soon",
            "--",
            alarm.text,
            body};
}

std::vector<std::string> AlarmNotifier::environment(const Alarm& alarm) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TSRDESK_", 8) != 0) env.emplace_back(*e);
    if (way_ != Way::Command) return env;
    const std::string when = book::format_moment(alarm.when);
    env.push_back("TSRDESK_TEXT=" + alarm.text);
    env.push_back("TSRDESK_DATE=" + when.substr(0, 10));
    env.push_back("TSRDESK_TIME=" + when.substr(11));
    env.push_back("TSRDESK_REPEAT=" + std::string(book::repeat_name(alarm.repeat)));
    const std::optional<std::string> due = book::due_note(alarm.alarm, alarm.rang);
    env.push_back("TSRDESK_LATE=" + std::string(due ? time_of(alarm.rang) : ""));
    env.push_back("TSRDESK_DUE=" + due.value_or(""));
    env.push_back("TSRDESK_NOTICE=" + alarm.notice);
    env.push_back("TSRDESK_BOOK=" + book_.string());
    return env;
}

void AlarmNotifier::tell(const Alarm& alarm) {
    if (way_ == Way::Terminal) return tell_on_terminal(alarm);
    out_.flush();  // what the watch printed comes before what the notifier prints
    const Spawned spawned = spawn(program_, arguments(alarm), environment(alarm));
    if (spawned.pid < 0) return failed(alarm, "cannot be started: " + spawned.why);
    running_.emplace(spawned.pid, alarm);
}

void AlarmNotifier::reap() {
    for (auto it = running_.begin(); it != running_.end();) {
        int status = 0;
        const pid_t done = ::waitpid(it->first, &status, WNOHANG);
        if (done == 0 || (done < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        if (done > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failed(it->second, ending(status));
        it = running_.erase(it);
    }
}

void AlarmNotifier::tell_on_terminal(const Alarm& alarm) {
    out_ << (bell_ ? "\a" : "") << alarm_line(alarm) << '\n' << std::flush;
}

void AlarmNotifier::failed(const Alarm& alarm, const std::string& why) {
    const std::string who = way_ == Way::Command ? "the command" : program_.filename().string();
    err_ << "tsrdesk watch: " << who << " for \"" << alarm.text << "\" " << why
         << "; the alarm is told here instead\n"
         << std::flush;
    tell_on_terminal(alarm);
}

}  // namespace tsrdesk::app
