// Tone logging for the speaker.
#include "platform/speaker.h"

#include <algorithm>

#include "platform/timer_count.h"

namespace tsrdesk::platform {

void Speaker::write_port61(std::uint8_t value) {
    const bool was = sounding();
    port61_ = value;
    if (was && !sounding()) end_tone();
    if (!was && sounding()) start_tone();
}

std::uint8_t Speaker::read_port61() const {
    // Bit 4 toggles with each memory-refresh request (about every 15 us); programs time
    // short delays with it. Bit 5 is channel 2's output, a square wave at the tone frequency.
    const auto clocks = now_->count();
    const auto refresh = static_cast<std::uint8_t>(((clocks / 18) & 1) << 4);
    const std::int64_t period = timer_period(divisor_).count();
    const auto out2 = static_cast<std::uint8_t>(((clocks % period) < period / 2 ? 1 : 0) << 5);
    return static_cast<std::uint8_t>((port61_ & 0x0F) | refresh | out2);
}

void Speaker::set_divisor(std::uint16_t divisor) {
    if (sounding()) end_tone();
    divisor_ = divisor;
    if (sounding()) start_tone();
}

void Speaker::start_tone() {
    tone_start_ = *now_;
}

void Speaker::end_tone() {
    if (!tone_start_) return;
    log_.push_back(Tone{*tone_start_, *now_ - *tone_start_, divisor_});
    ++finished_;
    if (log_.size() > kLogCapacity) log_.pop_front();
    tone_start_.reset();
}

std::vector<Tone> Speaker::finished_since(std::uint64_t first) const {
    // The log holds the tones numbered finished_ - size .. finished_ - 1.
    const std::uint64_t oldest = finished_ - log_.size();
    const std::uint64_t from = std::max(first, oldest);
    if (from >= finished_) return {};
    return std::vector<Tone>(log_.begin() + static_cast<std::ptrdiff_t>(from - oldest), log_.end());
}

std::optional<Tone> Speaker::sounding_tone() const {
    if (!tone_start_) return std::nullopt;
    return Tone{*tone_start_, *now_ - *tone_start_, divisor_};
}

std::vector<Tone> Speaker::tones() const {
    std::vector<Tone> all(log_.begin(), log_.end());
    if (tone_start_) all.push_back(Tone{*tone_start_, *now_ - *tone_start_, divisor_});
    return all;
}

}  // namespace tsrdesk::platform
