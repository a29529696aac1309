// A machine's printer port joined to a peer process (another desk on this host) over a
// Unix-domain socket: the two lines of the transfer cable cross the socket as level changes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "cable/cable_error.h"
#include "cable/peer_lines.h"
#include "cable/socket_path.h"
#include "cable/unique_fd.h"
#include "platform/parallel_port.h"

namespace tsrdesk::cable {

struct CableOptions {
    // A program that joins the listening side and has not told its lines within this long is
    // no desk (a desk tells them as it joins): it is let go, so that a desk can join instead.
    std::chrono::milliseconds silence_limit{3000};
};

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
    SocketCable(platform::ParallelPort& port, std::filesystem::path path,
                CableOptions options = {});
    // Unplugs from the port, leaves the peer (which sees the lines drop) and removes the
    // socket file when this side made it.
    ~SocketCable();
    SocketCable(const SocketCable&) = delete;
    SocketCable& operator=(const SocketCable&) = delete;

    // The descriptor to poll for POLLIN; the same one for the cable's whole life. It is also
    // readable when a peer that joined has been silent for the silence limit.
    [[nodiscard]] int fd() const { return events_.get(); }
    // At most this many bytes of the peer are taken in by one pump, so that a program that
    // floods the socket cannot hold the loop that pumps: the rest waits for the next pump.
    static constexpr std::size_t kMostBytesAPump = 4096;

    // Takes in the peer's line changes (at most kMostBytesAPump), a peer that connects and a
    // peer that has gone, and sends a line change that could not go out before. Returns
    // whether anything new came from the peer (line changes, or its going). When the peer gone was
    // the side that made the socket, this side takes over the path and listens for the next desk.
    // Throws CableError when the desk at the path turned this one away because it is joined to
    // another already, and when the peer sent a byte that is not a line change: it is let go, and a
    // side that listens waits for the next; the other then has no peer and does not listen. Throws
    // CableError too when a program that joined this side has said nothing within the silence
    // limit: it is let go, and the next to connect is taken.
    bool pump();

    // Whether a peer is there and has told its lines. Until then the port reads as if nothing
    // were plugged in (both lines low), so a transfer should start only once this holds.
    [[nodiscard]] bool connected() const { return peer_ && peer_lines_.known(); }
    // Whether the machine waits for the peer: since this side's lines last changed it has read
    // the peer's twice or more showing the same, and nothing came that it has not read.
    [[nodiscard]] bool waiting() const;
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
    [[nodiscard]] std::string silent_peer() const;
    // The silence limit of a peer that joined: started when it is taken, ended by its first
    // byte or its going; meanwhile newcomers wait. Whether it ran out is read once.
    void start_silence_limit();
    void end_silence_limit();
    bool silence_limit_ran_out();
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
    CableOptions options_;
    UniqueFd events_;  // an epoll set of the listening and the peer socket and the timer
    UniqueFd silence_timer_;
    UniqueFd listener_;
    FileId made_{};
    UniqueFd peer_;
    PeerLines peer_lines_;
    std::uint8_t levels_ = 0;  // this side's lines
    // Reads of the port's status since this side's lines changed or a read showed news.
    int reads_without_news_ = 0;
    std::optional<std::uint8_t> last_read_;
    bool send_pending_ = false;         // a change that the socket could not take yet
    bool peer_broken_ = false;          // a send found the peer gone
    bool awaiting_first_word_ = false;  // a peer joined this side and has said nothing yet
};

}  // namespace tsrdesk::cable
