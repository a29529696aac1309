// Hexadecimal formatting for diagnostics and far pointers.
#include "cpu/address.h"

namespace tsrdesk::cpu {

std::string hex(std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

std::string to_string(FarPtr ptr) {
    return hex(ptr.segment, 4) + ":" + hex(ptr.offset, 4);
}

}  // namespace tsrdesk::cpu
