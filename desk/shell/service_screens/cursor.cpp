// The cursor shapes of sysserv (61h/0Fh): normal, alternative and hidden.
#include "desk/shell/service_screens/service_screens.h"

#include <array>

#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/submenu.h"
#include "desk/shell/screen/video.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 4> kHelp{
    "Enter sets the shape and shows it in a box.",
    "Normal: an underline. Alternative: nearly a block.",
    "Hidden moves the cursor out of sight until a program",
    "moves it again. Esc goes back.",
};
constexpr Place kPlace{kSubMenuKeys, "Cursor", kHelp};

// Shape codes in menu order.
constexpr std::array<std::uint8_t, 3> kCodes{1, 2, 0};
constexpr std::array<std::string_view, 3> kNames{"Normal", "Alternative", "Hidden"};
constexpr std::array<std::string_view, 3> kShown{
    "The normal cursor, lines 11 to 12, blinks here:",
    "The alternative cursor, lines 1 to 12, blinks here:",
    "The cursor is hidden: it stands below the screen.",
};

// A box that shows the cursor in its new shape until a key is pressed.
void show_shape(Desk& desk, std::size_t index) {
    const auto mark = desk.data().mark();
    const std::string line(kShown[index]);
    // An empty string would end the list: the blank line between is one blank.
    const std::vector<std::string> list{"Cursor", line, " ", "Any key goes back."};
    const ScreenPos corner{9, 12};
    const auto width = static_cast<std::uint8_t>(line.size() + 6);
    const ScreenRect box{corner, {13, static_cast<std::uint8_t>(corner.column + width)}};
    SavedArea saved(desk.dialogs(), box);
    desk.video().paint(box, desk.palette().dialog);
    show_message(desk.caller(), corner, desk.data().put_strings(list));
    const std::uint8_t previous = set_cursor_shape(desk.caller(), kCodes[index]);
    if (kCodes[index] != 0)
        set_cursor(desk.caller(), {static_cast<std::uint8_t>(corner.row + 1),
                                   static_cast<std::uint8_t>(corner.column + 2 + line.size() + 1)});
    (void)read_key(desk.caller());
    saved.restore();
    // Hidden lasts only until the cursor moves; the shape it had stays the one in use.
    if (kCodes[index] == 0) set_cursor_shape(desk.caller(), previous == 0 ? 1 : previous);
}

}  // namespace

void run_cursor(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    MenuPosition at;
    for (;;) {
        const std::uint8_t now = cursor_shape(desk.caller());
        std::vector<std::string> items, marks;
        for (std::size_t i = 0; i < kCodes.size(); ++i) {
            items.emplace_back(kNames[i]);
            marks.emplace_back(kCodes[i] == now ? "in use" : " ");
        }
        const auto chosen = desk.dialogs().menu(
            kSubMenuCorner, "Cursor", items, marks, at,
            {"An underline, the PC's usual cursor.", "A tall cursor, as for overwriting.",
             "Out of sight until a program moves it."});
        if (!chosen) return;
        at = *chosen;
        show_shape(desk, at.current);
    }
}

}  // namespace tsrdesk::shell
