// The comparison of screen regions: what it takes as a match, what it reports as a difference
// and how it tells a picture that cannot be one of the region.
#include "support/screen_region.h"

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace tsrdesk::support {
namespace {

using platform::FarPtr;

// A screen of blanks (07h) with "╔ab╗" at row 1, column 2, its "ab" in 70h.
struct Board {
    Board() {
        const std::uint8_t cells[][2] = {{0xC9, 0x07}, {'a', 0x70}, {'b', 0x70}, {0xBB, 0x07}};
        for (int i = 0; i < 4; ++i)
            for (int byte = 0; byte < 2; ++byte)
                machine.memory().write8(
                    FarPtr{0xB800, static_cast<std::uint16_t>(160 + (2 + i) * 2 + byte)},
                    cells[i][byte]);
    }
    void put(int row, int column, char c, std::uint8_t attribute = 0x07) {
        const auto at = static_cast<std::uint16_t>((row * 80 + column) * 2);
        machine.memory().write8(FarPtr{0xB800, at}, static_cast<std::uint8_t>(c));
        machine.memory().write8(FarPtr{0xB800, static_cast<std::uint16_t>(at + 1)}, attribute);
    }
    [[nodiscard]] platform::Screen screen() const { return machine.screen(); }

    platform::Machine machine;
};

const Legend kLegend = {{'.', 0x07}, {'r', 0x70}};

TEST(ScreenRegion, ARowShorterThanTheRegionMeansBlanksToItsEnd) {
    Board b;
    EXPECT_TRUE(shows(b.screen(), {0, 0, 3, 10}, {"", "  ╔ab╗", ""}));
    EXPECT_TRUE(shows(b.screen(), whole_rows(1), {"  ╔ab╗"}));
    EXPECT_TRUE(shows(b.screen(), {1, 2, 1, 6}, {"╔ab╗"}, {".rr."}, kLegend));
    EXPECT_TRUE(shows(b.screen(), {0, 0, 2, 8}, {"", "  ╔ab╗"}, {".", "...rr."}, kLegend))
        << "a row of letters goes on with its last one";

    // The stray cell a search for "╔ab╗" in the row would not see.
    b.put(1, 7, 'x');
    const auto stray = shows(b.screen(), {0, 0, 3, 10}, {"", "  ╔ab╗", ""});
    ASSERT_FALSE(stray);
    EXPECT_EQ(std::string(stray.message()),
              "The characters of rows 0 to 2, columns 0 to 9 differ from the picture "
              "(- expected, + shown, ^ the cells that differ):\n"
              "     0 |          |\n"
              "  -  1 |  ╔ab╗    |\n"
              "  +  1 |  ╔ab╗ x  |\n"
              "       |       ^\n"
              "     2 |          |\n"
              "Shown, as the test would write it:\n"
              "    {\"\",\n"
              "     \"  ╔ab╗ x\",\n"
              "     \"\"}\n");
}

TEST(ScreenRegion, AnAttributeThatDiffersIsMarkedAndNamed) {
    Board b;
    b.put(1, 4, 'b', 0x4F);
    const auto wrong = shows(b.screen(), {1, 2, 1, 4}, {"╔ab╗"}, {".rr."}, kLegend);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(std::string(wrong.message()),
              "The attributes of row 1, columns 2 to 5 differ from the picture (. = 07h, r = 70h, "
              "? = any other; - expected, + shown, ^ the cells that differ):\n"
              "  -  1 |.rr.|\n"
              "  +  1 |.r?.|\n"
              "       |  ^\n"
              "Shown, as the test would write it:\n"
              "    {\".r?.\"}\n"
              "The first is at row 1, column 4: expected r, shown 4Fh\n");
}

TEST(ScreenRegion, APictureThatCannotBeOneOfTheRegionIsTold) {
    Board b;
    const struct {
        const char* name;
        testing::AssertionResult result;
        const char* message;
    } cases[] = {
        {"too many rows", shows(b.screen(), {1, 2, 1, 4}, {"╔ab╗", ""}),
         "the picture of characters has 2 rows for a region of 1 (row 1, columns 2 to 5)\n"
         "Shown:\n"
         "    {\"╔ab╗\"}\n"},
        {"a row too wide", shows(b.screen(), {1, 2, 1, 3}, {"╔ab╗"}),
         "row 0 of the picture of characters is wider than the region (row 1, columns 2 to 4): "
         "\"╔ab╗\"\n"
         "Shown:\n"
         "    {\"╔ab\"}\n"},
        {"an empty row of letters", shows(b.screen(), {1, 2, 1, 4}, {"╔ab╗"}, {""}, kLegend),
         "row 0 of the picture of attributes is empty (row 1, columns 2 to 5): \"\"\n"
         "Shown:\n"
         "    {\".rr.\"}\n"},
        {"a letter the legend lacks", shows(b.screen(), {1, 2, 1, 4}, {"╔ab╗"}, {".xx."}, kLegend),
         "the picture of attributes has the letter \"x\", which the legend lacks (. = 07h, "
         "r = 70h, ? = any other)\n"},
        {"off the screen", shows(b.screen(), {24, 78, 2, 2}, {"", ""}),
         "the region does not lie on the screen"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.result) << c.name;
        EXPECT_EQ(std::string(c.result.message()), c.message) << c.name;
    }
}

}  // namespace
}  // namespace tsrdesk::support
