// A console font in the PSF1 or PSF2 format: 8-pixel-wide glyph bitmaps and, when the file has
// one, the table of the Unicode characters each glyph shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tsrdesk::picture {

class PsfFont {
  public:
    static constexpr int kWidth = 8;
    static constexpr int kMaxHeight = 32;  // the tallest character cell a VGA can show

    // Parses the bytes of a PSF1 or PSF2 file (already decompressed); `name` is the file's
    // name for the error message. Throws PictureError when the bytes are not a font of 256 or
    // more 8-pixel-wide glyphs 1 to 32 lines tall.
    static PsfFont parse(std::span<const std::uint8_t> bytes, const std::string& name);

    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] int glyph_count() const { return glyph_count_; }
    // One line of a glyph, its leftmost pixel in bit 7.
    [[nodiscard]] std::uint8_t row_bits(int glyph, int line) const {
        return bitmaps_[static_cast<std::size_t>(glyph * height_ + line)];
    }
    // The glyph that shows a code page 437 byte: the glyph at the byte's own place (PC fonts
    // are in CP437 order) unless the font's Unicode table puts that character elsewhere.
    [[nodiscard]] int glyph_for_cp437(std::uint8_t byte) const { return cp437_glyphs_[byte]; }

    // The glyphs the Unicode table lists for each character, in glyph order.
    using GlyphsOfChar = std::unordered_map<char32_t, std::vector<int>>;

  private:
    void map_cp437(const GlyphsOfChar& glyphs_of_char);

    int height_ = 16;
    int glyph_count_ = 0;
    std::vector<std::uint8_t> bitmaps_;  // glyph_count_ x height_ bytes
    std::array<std::uint16_t, 256> cp437_glyphs_{};
};

}  // namespace tsrdesk::picture
