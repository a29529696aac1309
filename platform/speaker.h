// The PC speaker behind port 61h, driven by timer channel 2, with a log of the tones it sounded.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/timer_count.h"
#include "platform/virtual_time.h"

namespace tsrdesk::platform {

// One stretch of sound at a fixed timer divisor.
struct Tone {
    PitClocks start{};
    PitClocks length{};
    std::uint16_t divisor = 0;  // channel 2's count, 0 standing for 65536

    [[nodiscard]] double frequency_hz() const { return tone_frequency_hz(divisor); }
    friend bool operator==(const Tone&, const Tone&) = default;
};

// Port 61h bit 0 gates timer channel 2, bit 1 passes its output to the speaker; the speaker
// sounds while both are set. Every stretch of sound goes into the log.
class Speaker {
  public:
    static constexpr std::uint8_t kGate = 0x01;
    static constexpr std::uint8_t kData = 0x02;
    static constexpr std::size_t kLogCapacity = 1 << 16;  // oldest tones are dropped beyond this

    explicit Speaker(const PitClocks& now) : now_(&now) {}

    void write_port61(std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port61() const;
    // Timer channel 2 was given a new count.
    void set_divisor(std::uint16_t divisor);

    [[nodiscard]] bool sounding() const { return (port61_ & (kGate | kData)) == (kGate | kData); }
    // Finished tones, oldest first, then the one sounding now (its length so far).
    [[nodiscard]] std::vector<Tone> tones() const;
    void clear_log() { log_.clear(); }

    // For a listener that follows the sound as it happens (a live front end): every finished
    // tone has a number, counted from 0 since the speaker was made; clearing the log does not
    // reset the count.
    [[nodiscard]] std::uint64_t finished_count() const { return finished_; }
    // The finished tones numbered `first` and later that the log still holds, oldest first.
    [[nodiscard]] std::vector<Tone> finished_since(std::uint64_t first) const;
    // The tone sounding now, its length so far.
    [[nodiscard]] std::optional<Tone> sounding_tone() const;

  private:
    void start_tone();
    void end_tone();

    const PitClocks* now_;
    std::uint8_t port61_ = 0;
    std::uint16_t divisor_ = 0;
    std::optional<PitClocks> tone_start_;
    std::deque<Tone> log_;
    std::uint64_t finished_ = 0;
};

}  // namespace tsrdesk::platform
