// Telling the live terminal when the cable carries an exchange.
#include "apps/cable_peer.h"

#include <chrono>
#include <memory>

namespace tsrdesk::app {

namespace {

class CableActivity {
  public:
    explicit CableActivity(const platform::ParallelPort& port) : port_(port) {}

    void heard() { last_change_ = Clock::now(); }
    bool in_step() {
        const auto lines = static_cast<std::uint8_t>(port_.data() & kLines);
        const Clock::time_point now = Clock::now();
        if (lines != lines_ || (lines & kClockHigh) == 0) last_change_ = now;
        lines_ = lines;
        return now - last_change_ < kQuietAfter;
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint8_t kLines = 0x03, kClockHigh = 0x02;
    static constexpr Clock::duration kQuietAfter = std::chrono::seconds(1);

    const platform::ParallelPort& port_;
    std::uint8_t lines_ = kClockHigh;
    Clock::time_point last_change_{};
};

}  // namespace

terminal::PeerLink cable_peer_link(cable::SocketCable& link, const platform::ParallelPort& port,
                                   std::function<void(std::string_view)> on_error) {
    const auto activity = std::make_shared<CableActivity>(port);
    return terminal::PeerLink{
        link.fd(),
        [&link, activity, on_error = std::move(on_error)] {
            try {
                if (!link.pump()) return false;
                activity->heard();
                return true;
            } catch (const cable::CableError& e) {
                if (on_error) on_error(e.what());
                return false;
            }
        },
        [activity] { return activity->in_step(); },
        [&link] { return link.waiting(); },
    };
}

}  // namespace tsrdesk::app
