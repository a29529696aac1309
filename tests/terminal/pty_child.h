// A child process on a pseudo-terminal of the test's own: the test reads everything the
// child writes to its terminal, types into it, signals it and looks at its terminal settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::terminal::testing {

class PtyChild {
  public:
    // Runs `body` in a child whose standard input, output and controlling terminal are a new
    // pty of `columns` x `rows`; the child exits with what `body` returns. started() is false
    // when no pty can be made here.
    PtyChild(int columns, int rows, const std::function<int()>& body) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        // Neither end may become the test's own controlling terminal.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string name = ptsname(master_);
        slave_ = open(name.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) return;
        ioctl(slave_, TIOCSWINSZ, &size);
        // The settings before the child can change them; the parent keeps the terminal open
        // to read them again after the child.
        tcgetattr(slave_, &initial_);
        pid_ = fork();
        if (pid_ == 0) {
            // A session of its own, with this terminal as its controlling terminal.
            setsid();
            const int tty = open(name.c_str(), O_RDWR);
            if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(97);
            dup2(tty, 0);
            dup2(tty, 1);
            dup2(tty, 2);
            close(master_);
            close(slave_);
            if (tty > 2) close(tty);
            int status = 99;
            try {
                status = body();
            } catch (...) {
                status = 98;
            }
            _exit(status);
        }
        if (pid_ < 0) return;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyChild() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }

    // Everything the child wrote so far.
    [[nodiscard]] const std::string& output() const { return output_; }

    // Reads until the output (from `from` on) holds `text`, for up to `limit`.
    bool wait_for(std::string_view text, std::size_t from = 0,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (output_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            read_some(20);
        }
        return true;
    }

    void type(std::string_view bytes) {
        [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size());
    }
    void signal(int sig) { kill(pid_, sig); }
    void resize(int columns, int rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Waits for the child to end, reading its output meanwhile; its exit status, or 128 +
    // the signal that killed it; nullopt when it is still running after `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            read_some(20);
        }
        while (read_some(0)) {
        }
        return status_;
    }

    // The terminal's settings now, and as they were before the child touched them.
    [[nodiscard]] termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    [[nodiscard]] const termios& initial_settings() const { return initial_; }

    // Reads what the child has written, waiting up to `timeout_ms` for it; false when nothing
    // came.
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buffer[8192];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    termios initial_{};
    std::string output_;
    std::optional<int> status_;
};

}  // namespace tsrdesk::terminal::testing
