// Signals for a terminal session: they are turned into bytes on a pipe that the session's
// poll() watches, and a fatal one gives the terminal back before the process dies.
//
// Signal handlers belong to the whole process and get no pointer of ours, so the state they
// use is one process-wide record: the pipe, and what restores the terminal. That is all of
// it, and only one relay may exist at a time (a process has one controlling terminal).
#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace tsrdesk::terminal {

class SignalRelay {
  public:
    // Catches SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ
    // (they end the session), SIGTSTP, SIGCONT and SIGWINCH (relayed), and SIGSEGV, SIGBUS,
    // SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS (the terminal is restored, then the handler
    // that was there before runs). SIGPIPE is left alone. Throws std::runtime_error when
    // another relay exists or the pipe cannot be made.
    SignalRelay();
    ~SignalRelay();
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

    // Readable when a signal has arrived.
    [[nodiscard]] int wake_fd() const;
    // The signals that arrived since the last call, oldest first.
    std::vector<int> take();

    // What restores the terminal from inside a handler: the bytes to write and the settings
    // to put back. A second signal that ends the session restores the terminal and exits at
    // once (128 + signal), for a desk that does not end when asked the first time.
    void set_restore(int tty_fd, const termios& settings, std::string_view bytes);
    void clear_restore();

    // Stops the process as the terminal's suspend key would (SIGTSTP to its process group,
    // with the default action for the moment) and returns once it is continued. A process
    // group that no shell controls is not stopped, so this returns at once.
    static void stop_process();

    // Whether `signal` ends the session.
    static bool ends_session(int signal);
};

}  // namespace tsrdesk::terminal
