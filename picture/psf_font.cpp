// PSF1 and PSF2 parsing and the CP437 glyph map.
#include "picture/psf_font.h"

#include <algorithm>
#include <string_view>

#include "picture/picture_error.h"
#include "platform/cp437.h"

namespace tsrdesk::picture {

namespace {

using GlyphsOfChar = PsfFont::GlyphsOfChar;

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr std::uint8_t kPsf1Has512Glyphs = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x06;  // either table flag: plain or with sequences
constexpr std::uint32_t kPsf2HasTable = 0x01;
// Glyph indexes are kept in 16 bits; no console font comes near this.
constexpr std::uint32_t kMaxGlyphs = 65536;

// The bytes of the file and its name for messages.
struct Source {
    std::span<const std::uint8_t> bytes;
    const std::string& name;

    [[noreturn]] void fail(const std::string& why) const {
        throw PictureError("cannot use font " + name + ": " + why);
    }
    [[nodiscard]] bool starts_with(std::span<const std::uint8_t> magic) const {
        if (bytes.size() < magic.size()) return false;
        for (std::size_t i = 0; i < magic.size(); ++i)
            if (bytes[i] != magic[i]) return false;
        return true;
    }
    [[nodiscard]] std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes[at]) |
               (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
};

// What the header says, checked against the file's size.
struct Layout {
    std::size_t glyphs_at = 0;
    std::uint32_t glyph_count = 0;
    std::uint32_t height = 0;
    std::size_t table_at = 0;  // 0 when the font has no Unicode table
};

void check_glyphs(const Source& src, Layout& layout) {
    if (layout.height < 1 || layout.height > PsfFont::kMaxHeight)
        src.fail("glyphs are " + std::to_string(layout.height) + " lines tall; 1 to " +
                 std::to_string(PsfFont::kMaxHeight) + " can be shown");
    if (layout.glyph_count < 256)
        src.fail("it has " + std::to_string(layout.glyph_count) +
                 " glyphs; a PC text screen needs 256");
    if (layout.glyph_count > kMaxGlyphs)
        src.fail("it claims " + std::to_string(layout.glyph_count) + " glyphs, more than " +
                 std::to_string(kMaxGlyphs));
    const std::uint64_t end =
        layout.glyphs_at + static_cast<std::uint64_t>(layout.glyph_count) * layout.height;
    if (end > src.bytes.size())
        src.fail("the file ends inside its glyphs (" + std::to_string(src.bytes.size()) +
                 " bytes, " + std::to_string(end) + " needed)");
    if (layout.table_at != 0) layout.table_at = static_cast<std::size_t>(end);
}

Layout psf1_layout(const Source& src) {
    if (src.bytes.size() < kPsf1HeaderBytes) src.fail("the file ends inside its header");
    const std::uint8_t mode = src.bytes[2];
    Layout layout;
    layout.glyphs_at = kPsf1HeaderBytes;
    layout.glyph_count = (mode & kPsf1Has512Glyphs) ? 512 : 256;
    layout.height = src.bytes[3];
    layout.table_at = (mode & kPsf1HasTable) ? 1 : 0;
    check_glyphs(src, layout);
    return layout;
}

Layout psf2_layout(const Source& src) {
    if (src.bytes.size() < kPsf2HeaderBytes) src.fail("the file ends inside its header");
    const std::uint32_t header_bytes = src.u32(8), flags = src.u32(12);
    const std::uint32_t bytes_per_glyph = src.u32(20), height = src.u32(24), width = src.u32(28);
    if (header_bytes < kPsf2HeaderBytes || header_bytes > src.bytes.size())
        src.fail("its header size " + std::to_string(header_bytes) + " does not fit the file");
    if (width != PsfFont::kWidth)
        src.fail("glyphs are " + std::to_string(width) +
                 " pixels wide; a PC text screen needs 8-pixel glyphs");
    if (bytes_per_glyph != height)
        src.fail("its glyph size " + std::to_string(bytes_per_glyph) + " bytes does not match " +
                 std::to_string(height) + " lines of 8 pixels");
    Layout layout;
    layout.glyphs_at = header_bytes;
    layout.glyph_count = src.u32(16);
    layout.height = height;
    layout.table_at = (flags & kPsf2HasTable) ? 1 : 0;
    check_glyphs(src, layout);
    return layout;
}

// PSF1 table: for each glyph, 16-bit code points up to FFFFh; FFFEh starts the character
// sequences, which a single cell cannot use.
void read_psf1_table(const Source& src, std::size_t at, std::uint32_t glyph_count,
                     GlyphsOfChar& glyphs_of_char) {
    std::uint32_t glyph = 0;
    bool in_sequences = false;
    for (; at + 1 < src.bytes.size() && glyph < glyph_count; at += 2) {
        const auto value = static_cast<char32_t>(src.bytes[at] | (src.bytes[at + 1] << 8));
        if (value == 0xFFFF) {
            ++glyph;
            in_sequences = false;
        } else if (value == 0xFFFE) {
            in_sequences = true;
        } else if (!in_sequences) {
            glyphs_of_char[value].push_back(static_cast<int>(glyph));
        }
    }
}

// PSF2 table: for each glyph, UTF-8 characters up to FFh; FEh starts the sequences.
void read_psf2_table(const Source& src, std::size_t at, std::uint32_t glyph_count,
                     GlyphsOfChar& glyphs_of_char) {
    std::uint32_t glyph = 0;
    bool in_sequences = false;
    while (at < src.bytes.size() && glyph < glyph_count) {
        const std::uint8_t b = src.bytes[at];
        if (b == 0xFF) {
            ++glyph;
            in_sequences = false;
            ++at;
            continue;
        }
        if (b == 0xFE) {
            in_sequences = true;
            ++at;
            continue;
        }
        const std::string_view rest(reinterpret_cast<const char*>(src.bytes.data() + at),
                                    src.bytes.size() - at);
        const auto decoded = platform::decode_utf8(rest);
        if (!decoded)
            src.fail("its Unicode table holds malformed UTF-8 at byte " + std::to_string(at));
        if (!in_sequences) glyphs_of_char[decoded->code_point].push_back(static_cast<int>(glyph));
        at += decoded->length;
    }
}

}  // namespace

PsfFont PsfFont::parse(std::span<const std::uint8_t> bytes, const std::string& name) {
    const Source src{bytes, name};
    const bool psf1 = src.starts_with(kPsf1Magic), psf2 = src.starts_with(kPsf2Magic);
    if (!psf1 && !psf2)
        src.fail("not a PSF1 or PSF2 font (the file does not start with their mark)");
    const Layout layout = psf1 ? psf1_layout(src) : psf2_layout(src);
    PsfFont font;
    font.height_ = static_cast<int>(layout.height);
    font.glyph_count_ = static_cast<int>(layout.glyph_count);
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(layout.glyphs_at);
    font.bitmaps_.assign(first,
                         first + static_cast<std::ptrdiff_t>(layout.glyph_count * layout.height));
    GlyphsOfChar glyphs_of_char;
    if (layout.table_at != 0) {
        if (psf1)
            read_psf1_table(src, layout.table_at, layout.glyph_count, glyphs_of_char);
        else
            read_psf2_table(src, layout.table_at, layout.glyph_count, glyphs_of_char);
    }
    font.map_cp437(glyphs_of_char);
    return font;
}

void PsfFont::map_cp437(const GlyphsOfChar& glyphs_of_char) {
    for (int byte = 0; byte < 256; ++byte) {
        int glyph = byte;
        const auto found =
            glyphs_of_char.find(platform::cp437_to_unicode(static_cast<std::uint8_t>(byte)));
        // A font in CP437 order keeps every byte at its own glyph, even where another glyph
        // shows the same character; other fonts get the first glyph that shows it.
        if (found != glyphs_of_char.end() &&
            std::find(found->second.begin(), found->second.end(), byte) == found->second.end())
            glyph = found->second.front();
        cp437_glyphs_[static_cast<std::size_t>(byte)] = static_cast<std::uint16_t>(glyph);
    }
}

}  // namespace tsrdesk::picture
