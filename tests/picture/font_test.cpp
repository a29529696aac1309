// Reading PSF fonts: both formats, compressed or not, their Unicode tables, and the errors for
// files that are not usable fonts.
#include <gtest/gtest.h>

#include "picture/font_file.h"
#include "picture/picture_error.h"
#include "png_decode.h"
#include "test_fonts.h"

namespace tsrdesk::picture {
namespace {

using namespace testing;

TEST(PsfFont, ReadsPsf1AndPsf2PlainAndGzipped) {
    struct Case {
        const char* name;
        bool psf2;
        bool gzipped;
        int glyphs;
        int height;
    };
    const Case cases[] = {
        {"psf1.psf", false, false, 256, 16},
        {"psf1-512.psf.gz", false, true, 512, 14},
        {"psf2.psf", true, false, 256, 16},
        {"psf2-tall.psf.gz", true, true, 300, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFont spec;
        spec.glyphs = c.glyphs;
        spec.height = c.height;
        const auto path =
            write_font(c.name, c.psf2 ? psf2_bytes(spec) : psf1_bytes(spec), c.gzipped);
        const PsfFont font = load_font(path);
        EXPECT_EQ(font.glyph_count(), c.glyphs);
        EXPECT_EQ(font.height(), c.height);
        for (int g = 0; g < c.glyphs; ++g)
            for (int y = 0; y < c.height; ++y)
                ASSERT_EQ(font.row_bits(g, y), pattern(g, y)) << "glyph " << g << " line " << y;
        // Without a table, a byte shows the glyph at its own place.
        EXPECT_EQ(font.glyph_for_cp437(0xC9), 0xC9);
    }
}

TEST(PsfFont, TheUnicodeTableChoosesTheGlyphOfEachCp437Character) {
    // Glyphs in reverse order: glyph g shows the character of CP437 byte 255 - g. Byte 41h ('A')
    // is left out of the table, so it falls back to its own place; glyph 0 also lists a
    // character sequence (after FFFEh / FEh), which a single cell cannot use.
    TestFont spec;
    spec.table.resize(256);
    for (int g = 0; g < 256; ++g)
        if (255 - g != 0x41)
            spec.table[static_cast<std::size_t>(g)] = {
                platform::cp437_to_unicode(static_cast<std::uint8_t>(255 - g))};
    for (const bool psf2 : {false, true}) {
        SCOPED_TRACE(psf2 ? "PSF2" : "PSF1");
        std::vector<std::uint8_t> bytes = psf2 ? psf2_bytes(spec) : psf1_bytes(spec);
        const PsfFont font = PsfFont::parse(bytes, "reversed");
        EXPECT_EQ(font.glyph_for_cp437(0xC9), 255 - 0xC9);  // U+2554
        EXPECT_EQ(font.glyph_for_cp437(0xFF), 0);
        EXPECT_EQ(font.glyph_for_cp437(0x41), 0x41);
    }
    // In CP437 order, a byte keeps its own glyph when an earlier one shows the same character
    // too; a character sequence (after FFFEh) naming 'A' does not capture it.
    TestFont in_order;
    in_order.table.assign(256, {});
    in_order.table[5] = {U'\u2554'};
    in_order.table[0xC9] = {U'\u2554'};
    in_order.table[7] = {0xFFFE, U'A'};
    in_order.table[0xE0] = {U'\u03B1'};
    const PsfFont font = PsfFont::parse(psf1_bytes(in_order), "in order");
    EXPECT_EQ(font.glyph_for_cp437(0xC9), 0xC9);
    EXPECT_EQ(font.glyph_for_cp437(0x41), 0x41);
    EXPECT_EQ(font.glyph_for_cp437(0xE0), 0xE0);
}

TEST(PsfFont, UnusableFilesAreErrorsNamingTheFileAndTheReason) {
    const TestFont normal;
    const auto psf2 = psf2_bytes(normal);
    auto truncated_glyphs = psf2;
    truncated_glyphs.resize(32 + 100 * 16);
    TestFont few;
    few.glyphs = 128;
    TestFont flat;
    flat.height = 0;
    auto bad_utf8 = psf2_bytes(normal);
    bad_utf8[12] = 1;          // says it has a table
    bad_utf8.push_back(0xC3);  // a lead byte with nothing after it
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"text.psf", {'h', 'e', 'l', 'l', 'o'}, "not a PSF1 or PSF2 font"},
        {"empty.psf", {}, "not a PSF1 or PSF2 font"},
        {"header.psf", {0x72, 0xB5, 0x4A, 0x86, 0}, "ends inside its header"},
        {"glyphs.psf", truncated_glyphs, "ends inside its glyphs"},
        {"wide.psf", psf2_bytes(normal, 12), "12 pixels wide"},
        {"few.psf", psf2_bytes(few), "128 glyphs"},
        {"flat.psf", psf1_bytes(flat), "0 lines tall"},
        {"utf8.psf", bad_utf8, "malformed UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write_font(c.name, c.bytes);
        try {
            load_font(path);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(PsfFont, MissingAndDamagedFilesSayWhy) {
    const std::string missing = ::testing::TempDir() + "no-such-font.psf";
    EXPECT_THROW(
        {
            try {
                load_font(missing);
            } catch (const PictureError& e) {
                EXPECT_NE(std::string(e.what()).find(missing + ": No such file"), std::string::npos)
                    << e.what();
                throw;
            }
        },
        PictureError);
    // A gzip stream cut short is reported, not taken as a shorter font.
    const auto whole = write_font("whole.psf.gz", psf2_bytes(TestFont{}), true);
    std::vector<char> gz(std::filesystem::file_size(whole));
    std::ifstream(whole, std::ios::binary).read(gz.data(), static_cast<std::streamsize>(gz.size()));
    const auto cut = write_font(
        "cut.psf.gz", std::vector<std::uint8_t>(
                          gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2)));
    EXPECT_THROW(load_font(cut), PictureError);
}

TEST_F(WithPcFont, TheDefaultFontIsAPcFontInCp437Order) {
    const PsfFont font = load_font();
    EXPECT_EQ(font.height(), 16);
    EXPECT_GE(font.glyph_count(), 256);
    EXPECT_EQ(font.glyph_for_cp437(0xC9), 0xC9);
    EXPECT_EQ(font.glyph_for_cp437('A'), 'A');
}

}  // namespace
}  // namespace tsrdesk::picture
