// The terminal's keys on their way to the PC's typist: a bounded queue, and the host's own keys
// ahead of whatever waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "terminal/terminal_input.h"

namespace tsrdesk::terminal {

struct TypeAheadRules {
    // Keys that wait for the typist at most (events: a stroke is one, a lock key's tap two).
    // A terminal can send keys far faster than the typist gives them to the PC (a paste
    // without brackets, a key held in a slow session): past this many the rest are left out,
    // and a key of the person's still comes within seconds.
    std::size_t limit = 4096;
    // Strokes (key words: scan code high, character low) that the program on the PC keeps for
    // itself wherever it is (quit, help): they go first, and what waits before them is left
    // out, since it would only land in the place they open.
    std::vector<std::uint16_t> own_keys;
};

// The keys that typing left out, to be told in one notice.
struct LeftOut {
    std::size_t over_limit = 0;  // keys that found the queue full
    std::size_t before_own = 0;  // keys waiting when one of the own keys came
    // "keys: 5904 left out, typed faster than the PC takes them"; empty when none.
    [[nodiscard]] std::string notice() const;
};

// Gives `key` to the typist of `keyboard` under `rules`, counting in `left_out` what it drops.
void type_key(platform::Keyboard& keyboard, const KeyInput& key, const TypeAheadRules& rules,
              LeftOut& left_out);

// Gives the pasted text to the typist, as much as the limit leaves room for; returns how many
// of its characters found no room.
std::size_t type_paste(platform::Keyboard& keyboard, std::string_view cp437,
                       const TypeAheadRules& rules);

}  // namespace tsrdesk::terminal
