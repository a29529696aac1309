// Code page 437 to Unicode and back, and the UTF-8 decoder under both.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tsrdesk::platform {
namespace {

TEST(Cp437, EveryShownByteMapsBackToItself) {
    for (int b = 1; b < 256; ++b) {
        const auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, b == 0 ? 0x20 : b) << "byte " << b;
    }
    EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
    EXPECT_EQ(unicode_to_cp437(U'\u2554'), 0xC9);  // double frame corner
    EXPECT_FALSE(unicode_to_cp437(U'\n'));
    EXPECT_FALSE(unicode_to_cp437(U'\u20AC'));  // the euro sign is not on the PC
    EXPECT_FALSE(unicode_to_cp437(U'\U0001F600'));
}

TEST(Cp437, Utf8TextConvertsOrIsRefused) {
    struct Case {
        std::string_view utf8;
        std::optional<std::string> cp437;
    };
    const Case cases[] = {
        {"Team meeting", "Team meeting"},
        {"Z\xC3\xBCrich \xE2\x95\x90", "Z\x81rich \xCD"},  // u-umlaut, double horizontal line
        {"", ""},
        {"tab\there", std::nullopt},       // a control character
        {"\xE2\x82\xAC 5", std::nullopt},  // euro sign
        {"\xC3", std::nullopt},            // cut short
        {"\xC0\xAF", std::nullopt},        // overlong
        {"\xED\xA0\x80", std::nullopt},    // surrogate
        {"\xFF", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
    EXPECT_EQ(cp437_to_utf8("Z\x81rich \xCD"), "Z\xC3\xBCrich \xE2\x95\x90");
}

}  // namespace
}  // namespace tsrdesk::platform
