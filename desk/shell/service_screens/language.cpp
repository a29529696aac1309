// The status line's language (61h/28h): English, French or German.
#include "desk/shell/service_screens/service_screens.h"

#include <array>

#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/submenu.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 3> kHelp{
    "Enter chooses the language of the status line's days,",
    "months and key names, and of the Today panel's dates.",
    "Esc goes back.",
};
constexpr Place kPlace{kSubMenuKeys, "Language", kHelp};
// In their own words; 87h is c with cedilla in code page 437.
constexpr std::array<std::string_view, 3> kNames{"English",
                                                 "Fran\x87"
                                                 "ais",
                                                 "Deutsch"};

}  // namespace

void run_language(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    const std::uint8_t now = language(desk.caller());
    std::vector<std::string> items, marks;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        items.emplace_back(kNames[i]);
        marks.emplace_back(i == now ? "in use" : "");
    }
    const auto chosen = desk.dialogs().menu(
        kSubMenuCorner, "Language", items, marks, {0, static_cast<std::uint8_t>(now < 3 ? now : 0)},
        {"Sun Jan NUM CAPS SC INS", "Dim Jan NUM MAJ SC INS", "So Jan NUM GR RL ENF"});
    if (!chosen) return;
    set_language(desk.caller(), chosen->current);
    // The line takes a new language at its next minute; switching it on again shows it now.
    status_line_on(desk.caller(), layout::kStatusLine);
}

}  // namespace tsrdesk::shell
