// The Today panel at the right of the main menu: the book's appointments of today first, then
// those of the coming days, drawn by the desk itself into video memory.
#pragma once

namespace tsrdesk::shell {

class Desk;

// The frame (from uiserv) and the contents.
void draw_today_panel(Desk& desk);

}  // namespace tsrdesk::shell
