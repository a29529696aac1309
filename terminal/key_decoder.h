// Decodes the bytes a terminal sends for keys into PC key codes: the kitty keyboard protocol,
// xterm's modifyOtherKeys, the legacy sequences of xterm, VTE, tmux, rxvt and the Linux
// console, Alt as an ESC prefix, and bracketed paste.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_input.h"
#include "terminal/wall_clock.h"

namespace tsrdesk::terminal {

struct DecoderOptions {
    // The byte the terminal's Backspace key sends (the tty's erase character); the other of
    // 08h and 7Fh is taken as Ctrl-Backspace.
    std::uint8_t erase_byte = 0x7F;
    // How long an ESC waits for the rest of a sequence before it counts as the Esc key.
    std::chrono::milliseconds escape_timeout{50};
    // A paste that stops arriving for this long without its end marker ends there.
    std::chrono::milliseconds paste_timeout{1000};
    // Pasted characters beyond this many are left out (and counted).
    std::size_t paste_limit = 4096;
};

class KeyDecoder {
  public:
    explicit KeyDecoder(DecoderOptions options = {}) : options_(options) {}

    // Takes bytes read from the terminal at `now`; returns the input they complete, in order.
    // Bytes that may start a longer sequence wait for more, or for deadline().
    std::vector<TerminalInput> feed(std::string_view bytes, WallTime now);
    // When the waiting bytes are to be taken as they stand; nullopt when nothing waits.
    [[nodiscard]] std::optional<WallTime> deadline() const;
    // Once `now` has reached deadline(): the input the waiting bytes make on their own (a lone
    // ESC is the Esc key, an unfinished paste is pasted).
    std::vector<TerminalInput> expire(WallTime now);
    // Forgets whatever waits (after the terminal was given away and taken back).
    void reset();

  private:
    struct Step;
    void run(std::vector<TerminalInput>& out, bool flush);
    [[nodiscard]] Step step(std::size_t pos, bool flush) const;
    [[nodiscard]] Step plain(std::size_t pos, bool after_escape, bool flush) const;
    [[nodiscard]] Step escape_sequence(std::size_t pos) const;
    bool take_paste(std::vector<TerminalInput>& out, std::size_t& pos, bool flush);
    void emit_paste(std::vector<TerminalInput>& out);

    DecoderOptions options_;
    std::string pending_;
    bool in_paste_ = false;
    std::string paste_;
    std::size_t paste_overflow_ = 0;  // characters that did not fit the paste buffer
    WallTime last_input_{};
};

}  // namespace tsrdesk::terminal
