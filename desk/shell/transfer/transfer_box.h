// The box that shows a transfer between desks as it goes: what moves, a progress bar of block
// characters and a line that says what happens now; drawn by the desk over a saved piece of
// the screen, in a frame of uiserv's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desk/shell/calls/caller.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/timer/timer_work.h"

namespace tsrdesk::shell {

class Desk;

class TransferBox {
  public:
    static constexpr int kBarCells = 48;

    TransferBox(Desk& desk, std::string_view title);
    TransferBox(const TransferBox&) = delete;
    TransferBox& operator=(const TransferBox&) = delete;

    // What moves ("The note: 4,096 characters"), on one row or on two with a '\n' between.
    // Each of the box's lines is cut to its width, and a cut line ends in "...".
    void set_subject(std::string_view text) const;
    // The bar: `done` of `total` bytes.
    void set_progress(std::size_t done, std::size_t total) const;
    // What happens now, and which key does what.
    void set_state(std::string_view text, std::string_view keys = "Esc stops");
    // The screen under the box back, and the cursor as it was.
    void close();

  private:
    void write_line(int row, std::string_view text) const;

    Desk& desk_;
    SavedArea saved_;
    ScreenPos cursor_;
    std::uint8_t cursor_shape_ = 1;
    bool closed_ = false;
    // A block's call to sysserv waits up to half a second for the other desk, and Esc is taken
    // only between two calls: the box says at once that Esc has been seen.
    std::optional<EveryTick> escape_notice_;
    bool stopping_shown_ = false;
};

// 4096 as "4,096".
std::string with_thousands(std::size_t n);

// How long a countdown of `patience` ticks has left after `waited`, in whole seconds.
int seconds_left(std::uint32_t patience, std::uint32_t waited);

}  // namespace tsrdesk::shell
