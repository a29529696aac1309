// The process-wide half of the signal relay: handlers that only write a byte, restore the
// terminal with async-signal-safe calls, or pass a fault on.
#include "terminal/signal_relay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tsrdesk::terminal {

namespace {

constexpr std::array<int, 9> kEnding = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,
                                        SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};
constexpr std::array<int, 3> kRelayed = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array<int, 7> kFatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::size_t kMaxRestoreBytes = 512;

// Everything the handlers touch. Process-wide because handlers get no context pointer.
struct HandlerState {
    bool installed = false;
    int pipe_read = -1;
    int pipe_write = -1;
    volatile sig_atomic_t ending = 0;  // a signal that ends the session has come
    volatile sig_atomic_t restore_ready = 0;
    int tty_fd = -1;
    termios settings{};
    std::array<char, kMaxRestoreBytes> bytes{};
    std::size_t byte_count = 0;
    std::array<struct sigaction, NSIG> previous{};
};

HandlerState handler_state;

void restore_terminal() {
    if (!handler_state.restore_ready) return;
    handler_state.restore_ready = 0;
    std::size_t done = 0;
    while (done < handler_state.byte_count) {
        const ssize_t n = write(handler_state.tty_fd, handler_state.bytes.data() + done,
                                handler_state.byte_count - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    tcsetattr(handler_state.tty_fd, TCSANOW, &handler_state.settings);
}

void on_relayed(int signal) {
    const int saved_errno = errno;
    if (SignalRelay::ends_session(signal)) {
        if (handler_state.ending) {
            restore_terminal();
            _exit(128 + signal);
        }
        handler_state.ending = 1;
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = write(handler_state.pipe_write, &byte, 1);
    errno = saved_errno;
}

void on_fatal(int signal, siginfo_t* info, void*) {
    restore_terminal();
    // Put back whoever handled this before (the default, or a sanitizer's report) and let it
    // run: a fault repeats when the handler returns, a sent signal is raised again.
    sigaction(signal, &handler_state.previous[static_cast<std::size_t>(signal)], nullptr);
    if (info == nullptr || info->si_code <= 0) raise(signal);
}

void install(int signal, bool fatal) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (fatal) {
        action.sa_sigaction = &on_fatal;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = &on_relayed;
        action.sa_flags = SA_RESTART;
    }
    sigaction(signal, &action, &handler_state.previous[static_cast<std::size_t>(signal)]);
}

void uninstall(int signal) {
    sigaction(signal, &handler_state.previous[static_cast<std::size_t>(signal)], nullptr);
}

}  // namespace

SignalRelay::SignalRelay() {
    if (handler_state.installed)
        throw std::runtime_error("a terminal session is already running in this process");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot make the signal pipe: ") +
                                 std::strerror(errno));
    handler_state.pipe_read = fds[0];
    handler_state.pipe_write = fds[1];
    handler_state.ending = 0;
    handler_state.restore_ready = 0;
    handler_state.installed = true;
    for (const int s : kEnding)
        install(s, false);
    for (const int s : kRelayed)
        install(s, false);
    for (const int s : kFatal)
        install(s, true);
}

SignalRelay::~SignalRelay() {
    for (const int s : kFatal)
        uninstall(s);
    for (const int s : kRelayed)
        uninstall(s);
    for (const int s : kEnding)
        uninstall(s);
    handler_state.restore_ready = 0;
    close(handler_state.pipe_read);
    close(handler_state.pipe_write);
    handler_state.pipe_read = handler_state.pipe_write = -1;
    handler_state.installed = false;
}

int SignalRelay::wake_fd() const {
    return handler_state.pipe_read;
}

std::vector<int> SignalRelay::take() {
    std::vector<int> signals;
    char buffer[64];
    for (;;) {
        const ssize_t n = read(handler_state.pipe_read, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i)
            signals.push_back(static_cast<unsigned char>(buffer[i]));
    }
    return signals;
}

void SignalRelay::set_restore(int tty_fd, const termios& settings, std::string_view bytes) {
    handler_state.restore_ready = 0;
    handler_state.tty_fd = tty_fd;
    handler_state.settings = settings;
    handler_state.byte_count = std::min(bytes.size(), kMaxRestoreBytes);
    std::copy_n(bytes.begin(), handler_state.byte_count, handler_state.bytes.begin());
    handler_state.restore_ready = 1;
}

void SignalRelay::clear_restore() {
    handler_state.restore_ready = 0;
}

void SignalRelay::stop_process() {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

bool SignalRelay::ends_session(int signal) {
    return std::find(kEnding.begin(), kEnding.end(), signal) != kEnding.end();
}

}  // namespace tsrdesk::terminal
