// What the key decoder makes of the terminal's bytes: keys for the PC, pasted text, and
// actions for the host that never reach the PC.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "platform/key_event.h"

namespace tsrdesk::terminal {

enum class HostAction : std::uint8_t {
    Screenshot,  // F12
    Suspend,     // Ctrl-Z: give the terminal back and stop, as a shell job
};

// One key: a stroke, or a press and release of a lock key or Insert (the BIOS toggles those
// itself and buffers 5200h for Insert).
struct KeyInput {
    std::vector<platform::KeyEvent> events;
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// Text the terminal pasted, as code page 437 strokes, to be typed at the typist's pace.
struct PasteInput {
    std::string cp437;              // the text as the PC shows it
    std::size_t dropped_chars = 0;  // characters the PC cannot show, left out
    std::size_t cut_chars = 0;      // characters beyond the paste limit, left out
};

using TerminalInput = std::variant<KeyInput, PasteInput, HostAction>;

// "key 4800", "tap NumLock", "paste \"ab\" dropped 1", "host Screenshot": for tests and traces.
std::string describe(const TerminalInput& input);

}  // namespace tsrdesk::terminal
