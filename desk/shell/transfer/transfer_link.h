// One desk's end of the printer cable, driven as a DOS program drives it: blocks sent and
// received with sysserv's 61h/30h, a call repeated while no desk answers at the other end
// (result 06h) until the patience runs out, and the keyboard tested between two calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "desk/shell/calls/caller.h"
#include "desk/shell/calls/data_stack.h"

namespace tsrdesk::shell {

// sysserv's results of 61h/30h (DL).
namespace block_result {
inline constexpr std::uint8_t kDone = 0x00;
inline constexpr std::uint8_t kTooLong = 0x01;
inline constexpr std::uint8_t kTimedOut = 0x02;
inline constexpr std::uint8_t kBadCheck = 0x03;
inline constexpr std::uint8_t kNoSuchFunction = 0x04;
inline constexpr std::uint8_t kNoConnection = 0x06;
}  // namespace block_result

// The BIOS counts 1,193,182 / 65,536 ticks a second.
inline constexpr std::uint32_t ticks_for_seconds(std::uint32_t seconds) {
    return seconds * 1'193'182u / 65'536u;
}

class TransferLink {
  public:
    // Before each call that repeats one no desk answered: the ticks waited since the first.
    // False stops the waiting (the person pressed Esc).
    using Between = std::function<bool(std::uint32_t waited_ticks)>;

    enum class End {
        Done,       // the block went or came
        Failed,     // sysserv ended the call with `code`
        Stopped,    // `between` said to stop
        WaitedOut,  // no desk answered for as long as the patience lasted
    };
    struct Result {
        End end = End::Done;
        std::uint8_t code = block_result::kDone;  // the last call's result
        std::uint16_t announced = 0;              // the length a received block announced
        std::vector<std::uint8_t> block;          // what came, when it came whole
    };

    // Reserves the block buffer in the desk's data area for as long as the link lives.
    TransferLink(const Caller& caller, DataStack& data);

    // `patience` in ticks; none waits until `between` stops it.
    Result send(std::span<const std::uint8_t> block, std::optional<std::uint32_t> patience,
                const Between& between);
    Result receive(std::optional<std::uint32_t> patience, const Between& between);

  private:
    template <typename Call>
    Result repeat(std::optional<std::uint32_t> patience, const Between& between, Call call);

    const Caller* caller_;
    DataStack::Mark mark_;
    FarPtr buffer_;
};

}  // namespace tsrdesk::shell
