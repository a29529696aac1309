// A machine's printer port joined to a peer process (another desk on this host) over a
// Unix-domain socket: the two lines of the transfer cable cross the socket as level changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "cable/cable_error.h"
#include "cable/peer_lines.h"
#include "cable/socket_path.h"
#include "cable/unique_fd.h"
#include "platform/parallel_port.h"

namespace tsrdesk::cable {

// Each side sends its data bit 0 (data line) and bit 1 (clock line) whenever they change; the
// other side's port reads them on its select and paper-out inputs, as through the transfer
// cable. Each machine keeps its own time: paced to the wall clock, both see the transfer's
// time-outs last as long as on real PCs, and a peer that goes away leaves the port with
// nothing plugged in, so a wait for it ends with the service's time-out result.
//
// For a front end's loop: poll fd() for POLLIN along with the terminal, and call pump() when
// it is readable (and now and then while the machine runs behind the wall clock); pump() takes
// in what arrived without blocking. Single-threaded, like the machine it is plugged into.
class SocketCable {
  public:
    // Plugs into `port` and joins the desk listening at `path`, or listens there for one when
    // none does. Throws CableError with the reason (see meet_at), or when something is plugged
    // into the port already. The port must outlive the cable.
    SocketCable(platform::ParallelPort& port, std::filesystem::path path);
    // Unplugs from the port, leaves the peer (which sees the lines drop) and removes the
    // socket file when this side made it.
    ~SocketCable();
    SocketCable(const SocketCable&) = delete;
    SocketCable& operator=(const SocketCable&) = delete;

    // The descriptor to poll for POLLIN; the same one for the cable's whole life.
    [[nodiscard]] int fd() const { return events_.get(); }
    // Takes in the peer's line changes, a peer that connects and a peer that has gone, and
    // sends a line change that could not go out before. Returns whether anything new came
    // from the peer (line changes, or its going). When the peer gone was the side that made the
    // socket, this side takes over the path and listens for the next desk. Throws CableError when
    // the desk at the path turned this one away because it is joined to another already, and
    // when the peer sent a byte that is not a line change: it is let go, and a side that listens
    // waits for the next; the other then has no peer and does not listen.
    bool pump();

    // Whether a peer is there and has told its lines. Until then the port reads as if nothing
    // were plugged in (both lines low), so a transfer should start only once this holds.
    [[nodiscard]] bool connected() const { return peer_ && peer_lines_.known(); }
    // Whether this side made the socket and takes peers that connect.
    [[nodiscard]] bool listening() const { return static_cast<bool>(listener_); }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    void meet();
    void adopt_peer(UniqueFd peer);
    // Stops watching the peer's socket and closes it.
    void close_peer();
    void lose_peer();
    // Lets the peer go without taking the path over.
    void drop_peer();
    [[nodiscard]] std::string not_a_desk(std::uint8_t byte) const;
    void watch(int fd);
    // Returns whether a new peer was taken.
    bool take_connections();
    // Returns whether the peer's lines changed.
    bool read_peer();
    void data_written(std::uint8_t value);
    void send_levels();
    [[nodiscard]] std::uint8_t status_inputs();

    platform::ParallelPort& port_;
    std::filesystem::path path_;
    UniqueFd events_;  // an epoll set of the listening and the peer socket
    UniqueFd listener_;
    FileId made_{};
    UniqueFd peer_;
    PeerLines peer_lines_;
    std::uint8_t levels_ = 0;    // this side's lines
    bool send_pending_ = false;  // a change that the socket could not take yet
    bool peer_broken_ = false;   // a send found the peer gone
};

}  // namespace tsrdesk::cable
