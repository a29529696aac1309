// The desk's colours: the classic PC look on a colour screen, and its monochrome form.
#pragma once

#include <cstdint>

namespace tsrdesk::shell {

struct Palette {
    std::uint8_t title;       // the name on row 0 (the status line beside it is always 07h)
    std::uint8_t desk;        // rows 1-23: menus, the Today panel
    std::uint8_t dim;         // secondary text: hints, times gone by
    std::uint8_t heading;     // day headings in the Today panel
    std::uint8_t selected;    // the current line of a menu or list
    std::uint8_t keys;        // row 24, the keys that work here
    std::uint8_t key_names;   // the key names in row 24
    std::uint8_t dialog;      // message boxes, questions, forms
    std::uint8_t field;       // an input field inside a dialog
    std::uint8_t alarm;       // the alarm popup's area while it shows
    std::uint8_t dialog_dim;  // what does not apply inside a dialog

    // Light grey on blue, bars and dialogs black on light grey; nothing uses the blink bit.
    static constexpr Palette colour() {
        return {0x0F, 0x1F, 0x17, 0x1E, 0x70, 0x70, 0x74, 0x70, 0x1F, 0x4F, 0x78};
    }
    static constexpr Palette monochrome() {
        return {0x0F, 0x07, 0x07, 0x0F, 0x70, 0x70, 0x70, 0x70, 0x0F, 0x70, 0x70};
    }
};

}  // namespace tsrdesk::shell
