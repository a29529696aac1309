// Message boxes of uiserv: the one that beeps and waits (14h), the titled one (12h), and a
// text of the person's own in either.
#include "desk/shell/service_screens/service_screens.h"

#include <array>

#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/field_editor.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/submenu.h"
#include "desk/shell/screen/video.h"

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
    FieldEditor::Field field;
    field.at = {12, 10};
    field.width = 60;
    field.max_length = 50;
    field.title = "Your message";
    field.prompt = " Text: ";
    field.end_keys = {keys::kEditorEnter, keys::kEditorEsc};
    field.replace_on_first_key = true;
    SavedArea saved(desk.dialogs(), {{12, 10}, {14, 69}});
    desk.video().paint({{12, 10}, {14, 69}}, desk.palette().dialog);
    desk.video().paint(13, 18, 51, desk.palette().field);
    const std::uint16_t key = desk.fields().edit(field, text);
    saved.restore();
    return key == keys::kEditorEsc ? std::string() : text;
}

}  // namespace

void run_messages(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    MenuPosition at;
    for (;;) {
        const auto chosen = desk.dialogs().menu(
            kSubMenuCorner, "Messages", {"Beep and wait", "Titled box", "Your own text"}, {}, at,
            {"uiserv's function 14h: a beep, then it waits for a key.",
             "uiserv's function 12h: a title on the frame.",
             "Type a line and see it in both boxes."});
        if (!chosen) return;
        at = *chosen;
        switch (at.current) {
            case 0:
                desk.dialogs().refuse(
                    {"This box beeped and waits for a key.", "Then it gives the screen back."});
                break;
            case 1:
                desk.dialogs().inform("A titled box", {"The title stands on the frame,",
                                                       "the lines inside. Any key goes back."});
                break;
            default: {
                const std::string text = ask_text(desk);
                if (text.empty()) break;
                desk.dialogs().refuse({text});
                desk.dialogs().inform("Your message", {text});
                break;
            }
        }
    }
}

}  // namespace tsrdesk::shell
