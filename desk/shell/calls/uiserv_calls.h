// The services of uiserv (INT 60h) that the desk uses, with their registers filled in.
#pragma once

#include <cstdint>
#include <optional>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

enum class FrameStyle : std::uint8_t { Single = 0, Double = 1 };

// 09h: a frame around `rect`.
void draw_box(const Caller& caller, FrameStyle style, ScreenRect rect);

// 08h: copies characters and attributes of `rect` to `buffer` (2 bytes a cell) and back.
void save_rect(const Caller& caller, ScreenRect rect, FarPtr buffer);
void restore_rect(const Caller& caller, ScreenRect rect, FarPtr buffer);

// Where a menu stands in its list: the item in the window's top row and the current item.
struct MenuPosition {
    std::uint8_t top = 0;
    std::uint8_t current = 0;
};
// 0Fh with a double frame while active: the item list (a TextList with the title first) and an
// optional second column. The chosen position, or none when cancelled with Esc.
std::optional<MenuPosition> menu_select(const Caller& caller, ScreenPos corner, FarPtr items,
                                        std::optional<FarPtr> second, MenuPosition start,
                                        std::uint8_t height_limit = 0);

// 0Fh with frame style 0: only the menu's inactive look (single frame, title, items).
void draw_menu_inactive(const Caller& caller, ScreenPos corner, FarPtr items,
                        std::optional<FarPtr> second);

// 12h: a box with the list's title on its top edge and its lines inside; returns at once.
void show_message(const Caller& caller, ScreenPos corner, FarPtr list);
// 14h: a box of the list's lines; with `wait` it beeps, waits for a key and goes again.
void show_message_wait(const Caller& caller, ScreenPos corner, FarPtr lines, bool wait);

enum class Answer { No, Yes, Cancelled };
// 13h: the question at `question` (a title and a prompt), or the built-in "Quit" question.
Answer ask_yes_no(const Caller& caller, ScreenPos corner, std::optional<FarPtr> question);

// 01h: edits the field that the FieldBlock at `block` describes; the key that ended it.
std::uint16_t edit_line(const Caller& caller, FarPtr block);

// 00h: uiserv's version text.
[[nodiscard]] std::string uiserv_version(const Caller& caller);

}  // namespace tsrdesk::shell
