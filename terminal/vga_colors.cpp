// VGA palette arithmetic.
#include "terminal/vga_colors.h"

#include <array>
#include <limits>

namespace tsrdesk::terminal {

namespace {

constexpr const auto& kVga = platform::kVgaTextPalette;

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

constexpr Rgb palette_rgb(int index) {
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    const int i = index - 16;
    return {static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i / 36)]),
            static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i / 6 % 6)]),
            static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i % 6)])};
}

constexpr int distance(Rgb a, Rgb b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

constexpr std::array<std::uint8_t, 16> nearest_entries() {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t c = 0; c < 16; ++c) {
        int best = std::numeric_limits<int>::max();
        for (int i = 16; i < 256; ++i) {
            const int d = distance(kVga[c], palette_rgb(i));
            if (d < best) {
                best = d;
                out[c] = static_cast<std::uint8_t>(i);
            }
        }
    }
    return out;
}

constexpr std::array<std::uint8_t, 16> kNearest = nearest_entries();
static_assert(kNearest[0] == 16 && kNearest[15] == 231 && kNearest[7] == 248);

}  // namespace

std::uint8_t nearest_palette_index(int pc_color) {
    return kNearest[static_cast<std::size_t>(pc_color & 15)];
}

int ansi_index(int pc_color) {
    return ((pc_color & 1) << 2) | (pc_color & 2) | ((pc_color & 4) >> 2);
}

int luminance(int pc_color) {
    const Rgb c = vga_rgb(pc_color);
    return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
}

}  // namespace tsrdesk::terminal
