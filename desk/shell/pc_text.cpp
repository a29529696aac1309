// UTF-8 to code page 437 for the screen, one character at a time.
#include "desk/shell/pc_text.h"

#include "platform/cp437.h"

namespace tsrdesk::shell {

std::string pc_text(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto decoded = platform::decode_utf8(utf8);
        const auto byte = decoded ? platform::unicode_to_cp437(decoded->code_point) : std::nullopt;
        out.push_back(byte && *byte >= 0x20 ? static_cast<char>(*byte) : '?');
        utf8.remove_prefix(decoded ? decoded->length : 1);
    }
    return out;
}

}  // namespace tsrdesk::shell
