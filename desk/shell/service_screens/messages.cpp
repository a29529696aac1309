// Message boxes of uiserv: the one that beeps and waits (14h), the titled one (12h), and a
// text of the person's own in either.
#include <array>

#include "desk/shell/desk.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/screens.h"
#include "desk/shell/screen/submenu.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 4> kHelp{
    "Beep and wait: uiserv's box that beeps, waits for a key",
    "and gives the screen back. Titled box: a box with a title",
    "on its frame. Your own text: type a line, see it in both.",
    "Any key closes a box.",
};
constexpr Place kPlace{kSubMenuKeys, "Messages", kHelp};

std::string ask_text(Desk& desk) {
    std::string text = "Hello from the desk";
    Desk::Field field;
    field.at = {12, 10};
    field.width = 60;
    field.max_length = 50;
    field.title = "Your message";
    field.prompt = " Text: ";
    field.end_keys = {keys::kEditorEnter, keys::kEditorEsc};
    field.replace_on_first_key = true;
    Desk::SavedArea saved(desk, {{12, 10}, {14, 69}});
    desk.video().paint({{12, 10}, {14, 69}}, desk.palette().dialog);
    desk.video().paint(13, 18, 51, desk.palette().field);
    const std::uint16_t key = desk.edit(field, text);
    saved.restore();
    return key == keys::kEditorEsc ? std::string() : text;
}

}  // namespace

void run_messages(Desk& desk) {
    const Desk::InPlace here(desk, kPlace);
    MenuPosition at;
    for (;;) {
        const auto chosen = desk.menu(kSubMenuCorner, "Messages",
                                      {"Beep and wait", "Titled box", "Your own text"}, {}, at,
                                      {"uiserv's function 14h: a beep, then it waits for a key.",
                                       "uiserv's function 12h: a title on the frame.",
                                       "Type a line and see it in both boxes."});
        if (!chosen) return;
        at = *chosen;
        switch (at.current) {
            case 0:
                desk.refuse(
                    {"This box beeped and waits for a key.", "Then it gives the screen back."});
                break;
            case 1:
                desk.inform("A titled box", {"The title stands on the frame,",
                                             "the lines inside. Any key goes back."});
                break;
            default: {
                const std::string text = ask_text(desk);
                if (text.empty()) break;
                desk.refuse({text});
                desk.inform("Your message", {text});
                break;
            }
        }
    }
}

}  // namespace tsrdesk::shell
