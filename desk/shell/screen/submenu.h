// What the screens opened from the main menu share: where their menus stand and their keys.
#pragma once

#include <string_view>

#include "common/screen_rect.h"

namespace tsrdesk::shell {

// Right of the main menu, over the Today panel.
inline constexpr common::ScreenPos kSubMenuCorner{3, 20};
inline constexpr std::string_view kSubMenuKeys =
    "Enter Choose  Letter Jump  Esc Back  F1 Help  F10 Quit";

// "on" or "off", for the second column of switches; both as wide, so that a menu drawn
// again after a switch turned over covers the one before.
constexpr std::string_view on_off(bool on) {
    return on ? " on" : "off";
}

}  // namespace tsrdesk::shell
