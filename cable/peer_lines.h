// The peer's line levels as they arrive over the socket, shown to the machine in order, each
// to at least one read of the port's status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace tsrdesk::cable {

// A peer may change its lines twice without waiting for this side (its last acknowledge of a
// transfer, then the first clock edge of the next), and both changes can come in one read of
// the socket. Showing only the latest would lose the first, so later levels wait until the
// machine has read the one before.
class PeerLines {
  public:
    // At most this many levels wait; beyond it the oldest waiting one is dropped.
    static constexpr std::size_t kMaxWaiting = 64;

    void arrived(std::uint8_t levels);
    // The levels for a status read now; none before the peer has said any.
    std::optional<std::uint8_t> read();
    [[nodiscard]] bool known() const { return shown_.has_value(); }
    // Whether levels came that no read has shown yet.
    [[nodiscard]] bool unread() const { return (shown_ && !shown_read_) || !waiting_.empty(); }
    // The peer has gone: the levels it changed to before it went are still shown, each to a read,
    // as the lines of a PC switched off after its last change were there to be read; after them
    // none.
    void gone();
    void forget();

  private:
    std::optional<std::uint8_t> shown_;
    bool shown_read_ = false;
    bool gone_ = false;
    std::deque<std::uint8_t> waiting_;
};

}  // namespace tsrdesk::cable
