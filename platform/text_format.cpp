// Hexadecimal formatting for diagnostics and far pointers.
#include "platform/text_format.h"

#include "platform/far_ptr.h"

namespace tsrdesk::platform {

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

std::string with_nuls_shown(std::string_view text) {
    std::string shown;
    for (const char c : text)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

}  // namespace tsrdesk::platform
