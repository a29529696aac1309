// The flags and values that sysserv keeps for programs (61h/0Eh, 18h, 1Eh, 1Fh, 20h, 23h, 28h):
// Enter turns a flag over or asks for a new value.
#include "desk/shell/service_screens/service_screens.h"

#include <array>
#include <charconv>

#include "desk/shell/calls/data_stack.h"
#include "desk/shell/calls/sysserv_calls.h"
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
    "sysserv keeps these for programs; it uses none itself.",
    "Enter on a flag turns it on or off; on a value it asks",
    "for a new one. They last until the machine stops.",
    "Esc goes back.",
};
constexpr Place kPlace{kSubMenuKeys, "Flags", kHelp};

struct Setting {
    std::string_view label;
    int largest;  // 1 for a flag
    int (*read)(const Caller&);
    void (*write)(const Caller&, int);
};

constexpr std::array<Setting, 9> kSettings{{
    {"Flag of 61h/1Eh", 1, [](const Caller& c) { return int{flag1E(c)}; },
     [](const Caller& c, int v) { set_flag1E(c, v != 0); }},
    {"First flag of 61h/1Fh", 1, [](const Caller& c) { return int{flags1F(c).first}; },
     [](const Caller& c, int v) {
         set_flags1F(c, {v != 0, flags1F(c).second});
     }},
    {"Second flag of 61h/1Fh", 1, [](const Caller& c) { return int{flags1F(c).second}; },
     [](const Caller& c, int v) {
         set_flags1F(c, {flags1F(c).first, v != 0});
     }},
    {"Flag of 61h/20h", 1, [](const Caller& c) { return int{flag20(c)}; },
     [](const Caller& c, int v) { set_flag20(c, v != 0); }},
    {"Value of 61h/0Eh", 255, [](const Caller& c) { return int{setting0E(c)}; },
     [](const Caller& c, int v) { set_setting0E(c, static_cast<std::uint8_t>(v)); }},
    {"High value of 61h/23h", 127, [](const Caller& c) { return int{setting23(c).high}; },
     [](const Caller& c, int v) {
         set_setting23(c, {static_cast<std::uint8_t>(v), setting23(c).low});
     }},
    {"Low value of 61h/23h", 127, [](const Caller& c) { return int{setting23(c).low}; },
     [](const Caller& c, int v) {
         set_setting23(c, {setting23(c).high, static_cast<std::uint8_t>(v)});
     }},
    {"Value of 61h/28h", 127, [](const Caller& c) { return int{setting28(c)}; },
     [](const Caller& c, int v) { set_setting28(c, static_cast<std::uint8_t>(v)); }},
    {"Low byte of 61h/18h", 255, [](const Caller& c) { return setting18(c) & 0xFF; },
     [](const Caller& c, int v) {
         set_setting18(c, static_cast<std::uint16_t>((setting18(c) & 0xFF00) | v));
     }},
}};

// Asks for a number from 0 to `largest`; none when the person goes back.
std::optional<int> ask_value(Desk& desk, const Setting& setting, int now) {
    const std::string prompt = " New value (0-" + std::to_string(setting.largest) + "): ";
    std::string text = std::to_string(now);
    for (;;) {
        FieldEditor::Field field;
        field.at = {12, 20};
        field.width = static_cast<std::uint8_t>(prompt.size() + 7);
        field.max_length = 3;
        field.title = std::string(setting.label);
        field.prompt = prompt;
        field.end_keys = {keys::kEditorEnter, keys::kEditorEsc};
        field.replace_on_first_key = true;
        const ScreenRect box{field.at, {14, static_cast<std::uint8_t>(20 + field.width - 1)}};
        SavedArea saved(desk.dialogs(), box);
        desk.video().paint(box, desk.palette().dialog);
        desk.video().paint(13, 21 + static_cast<int>(prompt.size()), 4, desk.palette().field);
        const std::uint16_t key = desk.fields().edit(field, text);
        saved.restore();
        if (key == keys::kEditorEsc) return std::nullopt;
        int value = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && value >= 0 &&
            value <= setting.largest)
            return value;
        desk.dialogs().refuse({"\"" + text + "\" is not a value here:",
                               "type a number from 0 to " + std::to_string(setting.largest) + "."});
    }
}

}  // namespace

void run_flags(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    MenuPosition at;
    for (;;) {
        std::vector<std::string> items, values;
        for (const auto& s : kSettings) {
            items.emplace_back(s.label);
            const int v = s.read(desk.caller());
            std::string value = s.largest == 1 ? std::string(on_off(v != 0)) : std::to_string(v);
            values.push_back(std::string(3 - std::min<std::size_t>(3, value.size()), ' ') + value);
        }
        const auto chosen = desk.dialogs().menu(kSubMenuCorner, "Flags", items, values, at);
        if (!chosen) return;
        at = *chosen;
        const Setting& setting = kSettings[at.current];
        const int now = setting.read(desk.caller());
        if (setting.largest == 1) {
            setting.write(desk.caller(), now == 0 ? 1 : 0);
            continue;
        }
        if (const auto value = ask_value(desk, setting, now)) setting.write(desk.caller(), *value);
    }
}

}  // namespace tsrdesk::shell
