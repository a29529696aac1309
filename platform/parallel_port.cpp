// Parallel port registers and the cables that join ports.
#include "platform/parallel_port.h"

#include <stdexcept>
#include <utility>

namespace tsrdesk::platform {

// Models printer ports joined by callbacks: a data write is latched and passed to a watcher, while
// a status read asks whatever is plugged in. A cable lets each port read its status from the
// other's data latch, and follows clock edges on data bit 1 to rebuild the bytes sent. A loopback
// plug feeds a port its own latch. Both detach on destruction.
std::uint8_t ParallelPort::status() const {
    return static_cast<std::uint8_t>((inputs_ ? inputs_() : kIdleStatus) & 0xF8);
}

void ParallelPort::write_port(std::uint16_t port, std::uint8_t value) {
    if (port == base_) {
        data_ = value;
        if (data_written_) data_written_(value);
    }
    if (port == base_ + 2) control_ = value & 0x3F;
}

std::uint8_t ParallelPort::read_port(std::uint16_t port) const {
    if (port == base_) return data_;
    // The three low bits read as ones here, whereas status() gives them as zeros.
    if (port == base_ + 1) return static_cast<std::uint8_t>(status() | 0x07);
    return static_cast<std::uint8_t>(control_ | 0xC0);
}

// A latch of 01h turns the idle C8h into D8h, and 03h gives F8h.
std::uint8_t ParallelCable::status_from_peer(std::uint8_t peer_data) {
    return static_cast<std::uint8_t>(ParallelPort::kIdleStatus |
                                     ((peer_data & 0x01) ? ParallelPort::kSelect : 0) |
                                     ((peer_data & 0x02) ? ParallelPort::kPaperOut : 0));
}

ParallelCable::ParallelCable(ParallelPort& a, ParallelPort& b) : ends_{End{a}, End{b}} {
    for (End& end : ends_) {
        End& other = &end == &ends_[0] ? ends_[1] : ends_[0];
        end.port->plug([this, &other] { return status_from(other); },
                       [this, &end](std::uint8_t value) { data_written(end, value); });
    }
}

ParallelCable::~ParallelCable() {
    // The callbacks refer to this object and its ends, so neither port may keep them.
    for (End& end : ends_)
        end.port->plug({});
}

int ParallelCable::end_of(const ParallelPort& port) const {
    if (&port == ends_[0].port) return 0;
    if (&port == ends_[1].port) return 1;
    throw std::invalid_argument("this port is not an end of the cable");
}

void ParallelCable::invert_data_bit(const ParallelPort& from, std::uint32_t k) {
    ends_[end_of(from)].bits_until_fault = k;
}

std::vector<std::uint8_t> ParallelCable::take_sent_bytes(const ParallelPort& from) {
    return std::exchange(ends_[end_of(from)].sent, {});
}

void ParallelCable::data_written(End& end, std::uint8_t value) {
    const bool clock_edge = ((value ^ end.last_data) & 0x02) != 0;
    end.last_data = value;
    if (!clock_edge) return;
    // A byte starts with the clock line falling from its idle high level; a rise with no byte
    // under way is the line going idle, not a bit.
    if ((value & 0x02) != 0 && end.part_bits == 0) return;
    // With k = 2 the first bit passes and the second is inverted; the bit after that finds the
    // count at 0 and clears `inverting`.
    end.inverting = end.bits_until_fault > 0 && --end.bits_until_fault == 0;
    const auto bit = static_cast<std::uint8_t>((value & 0x01) ^ (end.inverting ? 1 : 0));
    // part_byte needs no reset between bytes, since eight shifts push the old bits out.
    end.part_byte = static_cast<std::uint8_t>(end.part_byte << 1 | bit);
    if (++end.part_bits < 8) return;
    // Dropping half the limit at once keeps the shifting of a full vector rare.
    if (end.sent.size() >= kSentLimit)
        end.sent.erase(end.sent.begin(), end.sent.begin() + kSentLimit / 2);
    end.sent.push_back(end.part_byte);
    end.part_bits = 0;
}

std::uint8_t ParallelCable::status_from(const End& sender) const {
    if (!plugged_) return ParallelPort::kIdleStatus;
    return status_from_peer(
        static_cast<std::uint8_t>(sender.port->data() ^ (sender.inverting ? 0x01 : 0x00)));
}

ParallelLoopbackPlug::ParallelLoopbackPlug(ParallelPort& port) : port_(&port) {
    // The latch is read at each status call, so later data writes show up without plugging again.
    port.plug([self = &port] { return ParallelCable::status_from_peer(self->data()); });
}

ParallelLoopbackPlug::~ParallelLoopbackPlug() {
    port_->plug({});
}

}  // namespace tsrdesk::platform
