// The programmable interval timer: channel 0 drives IRQ 0, channel 2 the speaker tone.
#pragma once

#include <cstdint>

#include "platform/event_queue.h"
#include "platform/pic.h"
#include "platform/speaker.h"
#include "platform/timer_count.h"

namespace tsrdesk::platform {

class Pit {
  public:
    Pit(EventQueue& events, const PitClocks& now, Pic& pic, Speaker& speaker);

    // Starts channel 0's periodic tick; the first IRQ 0 comes one period after `now`.
    void start();

    // Ports 40h-43h.
    void write_port(std::uint16_t port, std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port);

    [[nodiscard]] PitClocks tick_period() const { return timer_period(reload_[0]); }
    // When channel 0's next IRQ 0 comes; each later one a tick_period() after it.
    [[nodiscard]] PitClocks next_tick_due() const { return tick_due_; }

  private:
    void schedule_tick(PitClocks due);
    static void tick(void* context);
    void load_count(int channel, std::uint16_t value);
    [[nodiscard]] std::uint16_t current_count(int channel) const;

    EventQueue* events_;
    const PitClocks* now_;
    Pic* pic_;
    Speaker* speaker_;
    PitClocks tick_due_{0};
    std::uint16_t reload_[3] = {0, 0, 0};
    std::uint8_t access_[3] = {3, 3, 3};  // 1 low byte, 2 high byte, 3 low then high
    bool high_next_[3] = {false, false, false};
    std::uint8_t low_latch_[3] = {0, 0, 0};
    bool read_high_next_[3] = {false, false, false};
    std::uint16_t latched_[3] = {0, 0, 0};
    bool latch_valid_[3] = {false, false, false};
};

}  // namespace tsrdesk::platform
