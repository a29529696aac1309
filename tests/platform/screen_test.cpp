// The displayed page captured again only when something a person sees changed.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

TEST(Screen, RecaptureTellsEachChangeOfCellsCursorAndMode) {
    Machine m;
    Screen screen = m.screen();
    EXPECT_FALSE(screen.recapture(m.memory(), m.video())) << "nothing changed";
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a character",
         [&] {
             m.memory().write8(FarPtr{0xB800, 2 * 81}, 'x');
         }},
        {"an attribute",
         [&] {
             m.memory().write8(FarPtr{0xB800, 2 * 1999 + 1}, 0x1F);
         }},
        {"the cursor",
         [&] {
             testing::call_int(m, 0x10, [](Registers& r) {
                 r.ax = 0x0200;
                 r.bx = 0;
                 r.dx = 0x0A05;
             });
         }},
        {"the mode", [&] { testing::call_int(m, 0x10, 0x0007); }},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_TRUE(screen.recapture(m.memory(), m.video())) << c.what;
        EXPECT_FALSE(screen.recapture(m.memory(), m.video())) << c.what << ", again";
        EXPECT_EQ(screen.text(), m.screen().text()) << c.what;
        EXPECT_EQ(screen.cursor_row(), m.screen().cursor_row()) << c.what;
    }
}

}  // namespace
}  // namespace tsrdesk::platform
