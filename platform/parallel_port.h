// A parallel printer port: eight data lines out, five status lines in from whatever is
// plugged into it.
#pragma once

#include <cstdint>
#include <functional>

namespace tsrdesk::platform {

class ParallelPort {
  public:
    // Raw status register bits, as the port presents them (BUSY and ACK are inverted lines).
    static constexpr std::uint8_t kNotBusy = 0x80, kNotAck = 0x40, kPaperOut = 0x20, kSelect = 0x10,
                                  kNotError = 0x08;
    // Status with nothing plugged in: not busy, no acknowledge, no error, select and paper-out
    // low.
    static constexpr std::uint8_t kIdleStatus = kNotBusy | kNotAck | kNotError;

    explicit ParallelPort(std::uint16_t base) : base_(base) {}

    [[nodiscard]] std::uint16_t base() const { return base_; }
    [[nodiscard]] bool owns(std::uint16_t port) const { return port >= base_ && port < base_ + 3; }
    [[nodiscard]] std::uint8_t data() const { return data_; }
    [[nodiscard]] std::uint8_t status() const;

    // What is plugged in decides the status inputs; an empty function unplugs it.
    void plug(std::function<std::uint8_t()> status_inputs) { inputs_ = std::move(status_inputs); }
    [[nodiscard]] bool plugged() const { return static_cast<bool>(inputs_); }

    void write_port(std::uint16_t port, std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port) const;

  private:
    std::uint16_t base_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0x0C;  // init high, select-in low
    std::function<std::uint8_t()> inputs_;
};

// The transfer cable between two PCs' printer ports: each side's data bit 0 drives the other's
// select input and data bit 1 the other's paper-out input. The cable unplugs both ends when it
// is destroyed; it must not outlive the ports.
class ParallelCable {
  public:
    ParallelCable(ParallelPort& a, ParallelPort& b);
    ~ParallelCable();
    ParallelCable(const ParallelCable&) = delete;
    ParallelCable& operator=(const ParallelCable&) = delete;

    // The status inputs that a port sees from a peer whose data latch holds `peer_data`.
    static std::uint8_t status_from_peer(std::uint8_t peer_data);

  private:
    ParallelPort* a_;
    ParallelPort* b_;
};

// A plug that wires one port's data bits 0 and 1 back to its own select and paper-out inputs.
class ParallelLoopbackPlug {
  public:
    explicit ParallelLoopbackPlug(ParallelPort& port);
    ~ParallelLoopbackPlug();
    ParallelLoopbackPlug(const ParallelLoopbackPlug&) = delete;
    ParallelLoopbackPlug& operator=(const ParallelLoopbackPlug&) = delete;

  private:
    ParallelPort* port_;
};

}  // namespace tsrdesk::platform
