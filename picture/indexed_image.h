// A picture whose pixels are indexes into a small palette of colours.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vga_palette.h"

namespace tsrdesk::picture {

using platform::Rgb;

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, top row first
    std::vector<Rgb> palette;

    [[nodiscard]] std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

}  // namespace tsrdesk::picture
