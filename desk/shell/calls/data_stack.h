// Room in the desk's segment for what it hands to the services: text lists, field blocks,
// text buffers and screen save areas. Space is taken and given back in stack order, so a
// dialog opened from inside another (a question from a hook) nests its data above the outer
// one's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"

namespace tsrdesk::shell {

class DataStack {
  public:
    DataStack(platform::Memory& memory, std::uint16_t segment, std::uint16_t begin,
              std::uint16_t end)
        : memory_(&memory), segment_(segment), top_(begin), end_(end) {}

    // `bytes` zeroed bytes; throws MachineFault when the room has run out.
    platform::FarPtr reserve(std::size_t bytes);
    platform::FarPtr put(std::span<const std::uint8_t> bytes);
    // The strings, each followed by a NUL byte, then one more NUL when `ended` (a TextList).
    platform::FarPtr put_strings(const std::vector<std::string>& strings, bool ended = true);

    // Gives back everything taken after it when it goes.
    class Mark {
      public:
        explicit Mark(DataStack& stack) : stack_(&stack), top_(stack.top_) {}
        ~Mark() { stack_->top_ = top_; }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;

      private:
        DataStack* stack_;
        std::uint16_t top_;
    };
    [[nodiscard]] Mark mark() { return Mark(*this); }

  private:
    platform::Memory* memory_;
    std::uint16_t segment_;
    std::uint16_t top_;
    std::uint16_t end_;
};

}  // namespace tsrdesk::shell
