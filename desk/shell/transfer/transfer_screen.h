// The Transfer screen: the note or an appointment sent to the desk at the other end of the
// printer cable, or a parcel received from it, through sysserv's block transfer (61h/30h).
#pragma once

namespace tsrdesk::shell {

class Desk;

// Returns when the person goes back.
void run_transfer(Desk& desk);

}  // namespace tsrdesk::shell
