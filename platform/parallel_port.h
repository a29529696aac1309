// A parallel printer port: eight data lines out, five status lines in from whatever is
// plugged into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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

    // What is plugged in decides the status inputs and may watch the data lines: `data_written`
    // hears every value written to the data latch. An empty `status_inputs` unplugs it.
    void plug(std::function<std::uint8_t()> status_inputs,
              std::function<void(std::uint8_t)> data_written = {}) {
        inputs_ = std::move(status_inputs);
        data_written_ = inputs_ ? std::move(data_written) : nullptr;
    }
    [[nodiscard]] bool plugged() const { return static_cast<bool>(inputs_); }

    void write_port(std::uint16_t port, std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port) const;

  private:
    std::uint16_t base_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0x0C;  // init high, select-in low
    std::function<std::uint8_t()> inputs_;
    std::function<void(std::uint8_t)> data_written_;
};

// The transfer cable between two PCs' printer ports: each side's data bit 0 drives the other's
// select input and data bit 1 the other's paper-out input. It can be taken out and put back, can
// carry a one-bit fault, and keeps what each end sent. The cable unplugs both ends when it is
// destroyed; it must not outlive the ports.
class ParallelCable {
  public:
    ParallelCable(ParallelPort& a, ParallelPort& b);
    ~ParallelCable();
    ParallelCable(const ParallelCable&) = delete;
    ParallelCable& operator=(const ParallelCable&) = delete;

    // Out at both ends: each port sees nothing plugged in until plug() puts the cable back.
    void unplug() { plugged_ = false; }
    void plug() { plugged_ = true; }
    [[nodiscard]] bool plugged() const { return plugged_; }

    // A data bit is sent at each change of the sender's clock line (data bit 1): the other end
    // takes the data line (data bit 0) as it sees that edge. Eight edges make a byte, and a byte
    // starts with the clock falling from its idle high level (a rise with no byte under way
    // carries no bit). The `k`-th bit that `from` sends from now on (k = 1 is the next) reaches
    // the other end inverted, once: the data line reads inverted from that clock edge to the
    // next. `from` must be one of the cable's ports.
    void invert_data_bit(const ParallelPort& from, std::uint32_t k);
    // The bytes `from` has sent since the last call, as the other end sees them, the first bit
    // the highest. The acknowledges of a receiving side are clock edges too: they read as 00h
    // bytes. A part byte waits for its other bits; at most kSentLimit bytes are kept, the
    // oldest dropped first.
    std::vector<std::uint8_t> take_sent_bytes(const ParallelPort& from);
    static constexpr std::size_t kSentLimit = std::size_t{1} << 20;

    // The status inputs that a port sees from a peer whose data latch holds `peer_data`.
    static std::uint8_t status_from_peer(std::uint8_t peer_data);

  private:
    struct End {
        explicit End(ParallelPort& p) : port(&p), last_data(p.data()) {}
        ParallelPort* port;
        std::uint8_t last_data;
        std::uint32_t bits_until_fault = 0;  // 0: no fault pending
        bool inverting = false;
        std::uint8_t part_byte = 0;
        int part_bits = 0;
        std::vector<std::uint8_t> sent;
    };
    [[nodiscard]] int end_of(const ParallelPort& port) const;
    void data_written(End& end, std::uint8_t value);
    [[nodiscard]] std::uint8_t status_from(const End& sender) const;

    End ends_[2];
    bool plugged_ = true;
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
