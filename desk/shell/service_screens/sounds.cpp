// The sound switches of sysserv (61h/18h) and the three sounds (61h/15h).
#include "desk/shell/service_screens/service_screens.h"

#include <array>

#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/submenu.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 5> kHelp{
    "Enter on a switch turns it on or off. A sound plays only",
    "while its own switch and Every sound are on.",
    "Hear plays it as programs do: the alarm sounds until a",
    "key is pressed, or for twenty pairs of tones.",
    "Esc goes back.",
};
constexpr Place kPlace{kSubMenuKeys, "Sounds", kHelp};

struct SwitchItem {
    std::string_view label;
    SoundSwitch which;
};
constexpr std::array<SwitchItem, 4> kSwitches{{
    {"Every sound", SoundSwitch::All},
    {"Click", SoundSwitch::Click},
    {"Beep", SoundSwitch::Beep},
    {"Alarm", SoundSwitch::Alarm},
}};
constexpr std::array<std::string_view, 3> kHear{"Hear the click", "Hear the beep",
                                                "Hear the alarm"};

}  // namespace

void run_sounds(Desk& desk) {
    const InPlace here(desk.places(), kPlace);
    const std::vector<std::string_view> hints{"All sounds at once: off silences every one of them.",
                                              "The key click of programs.",
                                              "The beep of message boxes.",
                                              "The appointment alarm.",
                                              "A short click.",
                                              "The beep, about a tenth of a second.",
                                              "The alarm: any key stops it."};
    MenuPosition at;
    for (;;) {
        std::vector<std::string> items, states;
        for (const auto& s : kSwitches) {
            items.emplace_back(s.label);
            states.emplace_back(on_off(sound_on(desk.caller(), s.which)));
        }
        for (const auto& h : kHear)
            items.emplace_back(h);
        const auto chosen = desk.dialogs().menu(kSubMenuCorner, "Sounds", items, states, at, hints);
        if (!chosen) return;
        at = *chosen;
        if (at.current < kSwitches.size()) {
            const SoundSwitch which = kSwitches[at.current].which;
            set_sound_on(desk.caller(), which, !sound_on(desk.caller(), which));
            continue;
        }
        const auto sound = static_cast<Sound>(at.current - kSwitches.size());
        if (sound == Sound::Alarm) desk.places().show_hint("The alarm sounds: any key stops it.");
        play(desk.caller(), sound);
        desk.places().show_hint("");
    }
}

}  // namespace tsrdesk::shell
