// The controlling terminal while the desk runs on it: raw mode, the desk's modes, and the
// terminal given back as it was, also when the session ends by an exception.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal_modes.h"
#include "terminal/terminal_size.h"

namespace tsrdesk::terminal {

class SignalRelay;

class TtySession {
  public:
    // Opens the terminal behind `fd` afresh (its own non-blocking file description, so the
    // shell's stays as it was), saves its settings and enters: raw mode and the desk's modes.
    // `relay`, when given, learns how to restore the terminal from a fatal signal. Throws
    // std::runtime_error naming the terminal when `fd` is no terminal or cannot be set.
    TtySession(int fd, ModeOptions modes, SignalRelay* relay = nullptr);
    // Leaves: everything given back.
    ~TtySession();
    TtySession(const TtySession&) = delete;
    TtySession& operator=(const TtySession&) = delete;

    // Gives the terminal back (suspend) and takes it again (resume).
    void leave();
    void enter();
    // After the process was stopped and continued from outside: raw mode and the modes set
    // again, as the shell may have changed them meanwhile.
    void refresh();
    [[nodiscard]] bool entered() const { return entered_; }

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] TerminalSize size() const;
    // The byte the terminal's Backspace sends, as the tty's erase character says.
    [[nodiscard]] std::uint8_t erase_byte() const;

    // Output is queued and written as the terminal takes it, never blocking for long.
    void write(std::string_view bytes);
    // Writes what is queued, waiting up to `wait` for the terminal to take it; true when
    // nothing is left. A terminal that is gone (hung up) drops the output.
    bool flush(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    [[nodiscard]] bool output_pending() const { return !pending_.empty(); }

    // Reads what the terminal sent; returns false once it has hung up. Keys typed before the
    // terminal was taken (while the desk started, or while it was stopped) were received under
    // the shell's settings, which turned Enter's CR into LF: they are given back as typed.
    bool read_input(std::string& into);

  private:
    void set_raw();
    void restore_settings();

    int fd_ = -1;
    ModeOptions modes_;
    SignalRelay* relay_;
    termios saved_{};
    bool entered_ = false;
    bool gone_ = false;
    std::string pending_;
    // Input bytes still to read that the tty took in under the saved settings, LF for CR.
    std::size_t cooked_left_ = 0;
};

}  // namespace tsrdesk::terminal
