// Register file of the 8250; nothing is connected to the lines, so no data moves.
#include "platform/serial_port.h"

namespace tsrdesk::platform {

void SerialPort::write_port(std::uint16_t port, std::uint8_t value) {
    const bool dlab = (lcr_ & kDivisorLatchAccess) != 0;
    switch (port - base_) {
        case 0:
            if (dlab) divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
            break;  // a transmitted byte goes nowhere
        case 1:
            if (dlab)
                divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
            else
                ier_ = value & 0x0F;
            break;
        case 3:
            lcr_ = value;
            break;
        case 4:
            mcr_ = value & 0x1F;
            break;
        case 7:
            scratch_ = value;
            break;
        default:
            break;
    }
}

std::uint8_t SerialPort::read_port(std::uint16_t port) const {
    const bool dlab = (lcr_ & kDivisorLatchAccess) != 0;
    switch (port - base_) {
        case 0:
            return dlab ? static_cast<std::uint8_t>(divisor_) : 0;
        case 1:
            return dlab ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
        case 2:
            return 0x01;  // no interrupt pending
        case 3:
            return lcr_;
        case 4:
            return mcr_;
        case 5:
            return 0x60;  // transmitter empty, no data received
        case 6:
            return 0x00;  // no modem lines active
        case 7:
            return scratch_;
        default:
            return 0xFF;
    }
}

}  // namespace tsrdesk::platform
