// The live terminal paced with the desk at the other end of a socket cable.
#pragma once

#include <functional>
#include <string_view>

#include "cable/socket_cable.h"
#include "platform/parallel_port.h"
#include "terminal/live_terminal.h"

namespace tsrdesk::app {

// The peer for LiveTerminal::set_peer: `link` pumped when its socket is readable, and in step
// while the cable carries an exchange (this desk's clock line low, as during a call of 61h/30h,
// or either side's lines moved within the last second). An idle desk keeps its long sleeps.
// `port` is the one the cable is plugged into; `on_error` hears a CableError from the pump (a
// third desk turned away). Both must outlive the link.
terminal::PeerLink cable_peer_link(cable::SocketCable& link, const platform::ParallelPort& port,
                                   std::function<void(std::string_view)> on_error);

}  // namespace tsrdesk::app
