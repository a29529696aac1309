// Timer channels: the periodic tick on IRQ 0 and channel 2's count for the speaker.
#include "platform/pit.h"

namespace tsrdesk::platform {

Pit::Pit(EventQueue& events, const PitClocks& now, Pic& pic, Speaker& speaker)
    : events_(&events), now_(&now), pic_(&pic), speaker_(&speaker) {}

void Pit::start() {
    schedule_tick(*now_ + tick_period());
}

void Pit::schedule_tick(PitClocks due) {
    // Re-armed from its own due time so the tick never drifts, whatever the handlers cost.
    tick_due_ = due;
    events_->schedule_recurring(due, &Pit::tick, this);
}

void Pit::tick(void* context) {
    Pit& pit = *static_cast<Pit*>(context);
    pit.pic_->raise(0);
    pit.schedule_tick(pit.tick_due_ + pit.tick_period());
}

void Pit::load_count(int channel, std::uint16_t value) {
    reload_[channel] = value;
    if (channel == 2) speaker_->set_divisor(value);
}

void Pit::write_port(std::uint16_t port, std::uint8_t value) {
    if (port == 0x43) {
        const int channel = value >> 6;
        if (channel == 3) return;  // read-back command: not used by the BIOS or the programs
        const auto access = static_cast<std::uint8_t>((value >> 4) & 3);
        if (access == 0) {  // counter latch: freeze the current count for reading
            latched_[channel] = current_count(channel);
            latch_valid_[channel] = true;
            return;
        }
        access_[channel] = access;
        high_next_[channel] = access == 2;
        read_high_next_[channel] = false;
        return;
    }
    const int channel = port - 0x40;
    if (channel < 0 || channel > 2) return;
    switch (access_[channel]) {
        case 1:
            load_count(channel, value);
            break;
        case 2:
            load_count(channel, static_cast<std::uint16_t>(value << 8));
            break;
        default:
            if (!high_next_[channel]) {
                low_latch_[channel] = value;
                high_next_[channel] = true;
            } else {
                load_count(channel, static_cast<std::uint16_t>(low_latch_[channel] | (value << 8)));
                high_next_[channel] = false;
            }
    }
}

std::uint16_t Pit::current_count(int channel) const {
    // The count falls from the reload value once per clock; derive it from virtual time.
    const std::int64_t period = timer_period(reload_[channel]).count();
    return static_cast<std::uint16_t>(period - (now_->count() % period));
}

std::uint8_t Pit::read_port(std::uint16_t port) {
    const int channel = port - 0x40;
    if (channel < 0 || channel > 2) return 0xFF;
    const std::uint16_t value = latch_valid_[channel] ? latched_[channel] : current_count(channel);
    const bool high = read_high_next_[channel];
    read_high_next_[channel] = !high;
    if (high) latch_valid_[channel] = false;
    return static_cast<std::uint8_t>(high ? value >> 8 : value);
}

}  // namespace tsrdesk::platform
