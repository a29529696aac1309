// The Today panel at the right of the main menu: the book's appointments of today first, then
// those of the coming days, drawn by the desk itself into video memory.
#pragma once

namespace tsrdesk::shell {

class Desk;

// The frame (from uiserv) and the contents.
void draw_today_panel(Desk& desk);
// Only the contents, written straight into video memory: the BIOS cursor stays where it is, so
// the timer's work may call it while a menu waits for a key.
void draw_today_contents(Desk& desk);

}  // namespace tsrdesk::shell
