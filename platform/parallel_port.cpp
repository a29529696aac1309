// Parallel port registers and the cables that join ports.
#include "platform/parallel_port.h"

namespace tsrdesk::platform {

std::uint8_t ParallelPort::status() const {
    return static_cast<std::uint8_t>((inputs_ ? inputs_() : kIdleStatus) & 0xF8);
}

void ParallelPort::write_port(std::uint16_t port, std::uint8_t value) {
    if (port == base_) data_ = value;
    if (port == base_ + 2) control_ = value & 0x3F;
}

std::uint8_t ParallelPort::read_port(std::uint16_t port) const {
    if (port == base_) return data_;
    if (port == base_ + 1) return static_cast<std::uint8_t>(status() | 0x07);
    return static_cast<std::uint8_t>(control_ | 0xC0);
}

std::uint8_t ParallelCable::status_from_peer(std::uint8_t peer_data) {
    return static_cast<std::uint8_t>(ParallelPort::kIdleStatus |
                                     ((peer_data & 0x01) ? ParallelPort::kSelect : 0) |
                                     ((peer_data & 0x02) ? ParallelPort::kPaperOut : 0));
}

ParallelCable::ParallelCable(ParallelPort& a, ParallelPort& b) : a_(&a), b_(&b) {
    a.plug([peer = &b] { return status_from_peer(peer->data()); });
    b.plug([peer = &a] { return status_from_peer(peer->data()); });
}

ParallelCable::~ParallelCable() {
    a_->plug({});
    b_->plug({});
}

ParallelLoopbackPlug::ParallelLoopbackPlug(ParallelPort& port) : port_(&port) {
    port.plug([self = &port] { return ParallelCable::status_from_peer(self->data()); });
}

ParallelLoopbackPlug::~ParallelLoopbackPlug() {
    port_->plug({});
}

}  // namespace tsrdesk::platform
