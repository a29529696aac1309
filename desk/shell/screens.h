// The desk's screens, one per item of the main menu; each returns when the person goes back.
#pragma once

namespace tsrdesk::shell {

class Desk;

void run_appointments(Desk& desk);
void run_note(Desk& desk);
void run_messages(Desk& desk);
void run_sounds(Desk& desk);
void run_cursor(Desk& desk);
void run_ports(Desk& desk);
void run_flags(Desk& desk);
void run_language(Desk& desk);
void run_info(Desk& desk);
void run_transfer(Desk& desk);

}  // namespace tsrdesk::shell
