// An interrupt vector that the desk takes over through DOS and gives back when it ends. The
// previous handler is kept for chaining. A vector that another program has taken over since is
// left alone, since putting the old address back would cut that program off.
#pragma once

#include <cstdint>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

class VectorHook {
  public:
    // Puts `routine` at `handler` and points `vector` at it (DOS 35h, then 25h).
    VectorHook(const Caller& caller, std::uint8_t vector, FarPtr handler,
               platform::Routine routine);
    // A hook still installed (the desk ended by a fault) is undone by writing the vector
    // table directly: no DOS call may run while an exception unwinds.
    ~VectorHook();
    VectorHook(const VectorHook&) = delete;
    VectorHook& operator=(const VectorHook&) = delete;

    [[nodiscard]] FarPtr previous() const { return previous_; }
    // Gives the vector back through DOS 25h.
    void release();

  private:
    const Caller* caller_;
    std::uint8_t vector_;
    FarPtr handler_;
    FarPtr previous_;
    bool installed_ = false;
};

}  // namespace tsrdesk::shell
