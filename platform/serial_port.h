// An 8250 serial port: the line-control register and the divisor latch behind its DLAB bit.
#pragma once

#include <cstdint>

namespace tsrdesk::platform {

class SerialPort {
  public:
    static constexpr std::uint8_t kDivisorLatchAccess = 0x80;  // LCR bit 7

    SerialPort(std::uint16_t base, std::uint16_t divisor, std::uint8_t line_control)
        : base_(base), divisor_(divisor), lcr_(line_control) {}

    [[nodiscard]] std::uint16_t base() const { return base_; }
    [[nodiscard]] bool owns(std::uint16_t port) const { return port >= base_ && port < base_ + 8; }
    [[nodiscard]] std::uint16_t divisor() const { return divisor_; }
    [[nodiscard]] std::uint8_t line_control() const { return lcr_; }

    void write_port(std::uint16_t port, std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port) const;

  private:
    std::uint16_t base_;
    std::uint16_t divisor_;
    std::uint8_t lcr_;
    std::uint8_t ier_ = 0;
    std::uint8_t mcr_ = 0;
    std::uint8_t scratch_ = 0;
};

}  // namespace tsrdesk::platform
