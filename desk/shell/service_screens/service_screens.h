// The screens that show the services one by one, each an item of the main menu: uiserv's
// message boxes, sysserv's sounds, cursor shapes, serial ports, flags and values, and the
// status line's language, and what the services say about themselves. Each returns when the
// person goes back.
#pragma once

namespace tsrdesk::shell {

class Desk;

void run_messages(Desk& desk);
void run_sounds(Desk& desk);
void run_cursor(Desk& desk);
void run_ports(Desk& desk);
void run_flags(Desk& desk);
void run_language(Desk& desk);
void run_info(Desk& desk);

}  // namespace tsrdesk::shell
