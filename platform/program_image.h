// Builds a program image: bytes placed at offsets of the program's segment, as they will
// stand once DOS has loaded the image at PSP:0100h.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/memory.h"

namespace tsrdesk::platform {

class ProgramImage {
  public:
    static constexpr std::uint16_t kLoadOffset = 0x0100;

    // An image that ends just before `end_offset` (an offset in the program's segment).
    explicit ProgramImage(std::uint16_t end_offset)
        : bytes_(end_offset > kLoadOffset ? end_offset - kLoadOffset : 0, 0) {}

    template <typename T>
    void set(Field<T> field, T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            put(static_cast<std::uint16_t>(field.offset + i),
                static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void put(std::uint16_t offset, std::uint8_t value) { bytes_.at(offset - kLoadOffset) = value; }
    void put_text(std::uint16_t offset, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            put(static_cast<std::uint16_t>(offset + i), static_cast<std::uint8_t>(text[i]));
    }
    [[nodiscard]] std::vector<std::uint8_t> bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tsrdesk::platform
