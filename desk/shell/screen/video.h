// Direct writes to text video memory: the attributes the services leave alone, and the panels
// the desk keeps current from its timer hook (they never move the BIOS cursor). Everything is
// clipped to the 80x25 screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen_rect.h"
#include "platform/memory.h"

namespace tsrdesk::shell {

class Video {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    Video(platform::Memory& memory, std::uint16_t segment) : memory_(&memory), segment_(segment) {}

    [[nodiscard]] std::uint16_t segment() const { return segment_; }

    // `text` (code page 437) from (row, column) in `attribute`, cut at the row's end.
    void write(int row, int column, std::string_view text, std::uint8_t attribute) const;
    // `count` copies of `ch`.
    void fill(int row, int column, int count, std::uint8_t ch, std::uint8_t attribute) const;
    // Changes only the attributes of the cells.
    void paint(int row, int column, int count, std::uint8_t attribute) const;
    void paint(common::ScreenRect rect, std::uint8_t attribute) const;
    // Blanks (20h) in `attribute` over the rectangle.
    void clear(common::ScreenRect rect, std::uint8_t attribute) const;

    [[nodiscard]] std::uint8_t character(int row, int column) const;
    [[nodiscard]] std::uint8_t attribute(int row, int column) const;
    // The attribute bytes of a rectangle, row by row, and putting them back.
    [[nodiscard]] std::string attributes(common::ScreenRect rect) const;
    void set_attributes(common::ScreenRect rect, std::string_view attributes) const;

  private:
    [[nodiscard]] static bool on_screen(int row, int column) {
        return row >= 0 && row < kRows && column >= 0 && column < kColumns;
    }
    [[nodiscard]] platform::FarPtr cell(int row, int column) const {
        return platform::FarPtr{segment_,
                                static_cast<std::uint16_t>((row * kColumns + column) * 2)};
    }

    platform::Memory* memory_;
    std::uint16_t segment_;
};

}  // namespace tsrdesk::shell
