// The key texts fit where they are shown: --help on an 80-column terminal, the help row.
#include "terminal/key_bindings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tsrdesk::terminal {
namespace {

TEST(KeyBindings, TextsFitTheirPlaces) {
    std::istringstream help{std::string(key_bindings_help())};
    std::string line;
    int lines = 0;
    while (std::getline(help, line)) {
        ++lines;
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_GT(lines, 5);
    // The keys row beside the shell's own keys: the main menu's 52 columns of keys, F1 Help
    // among them, and the legend fit the 80 columns with their margins.
    EXPECT_LE(lock_key_legend().size(), 24u);
    EXPECT_NE(key_bindings_help().find("Alt+Shift+N"), std::string_view::npos);
}

}  // namespace
}  // namespace tsrdesk::terminal
