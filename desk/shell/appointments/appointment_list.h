// The appointment book's screen: every appointment in time order, one a line, with keys to add,
// change and delete them.
#pragma once

namespace tsrdesk::shell {

class Desk;

// Returns when the person goes back.
void run_appointments(Desk& desk);

}  // namespace tsrdesk::shell
