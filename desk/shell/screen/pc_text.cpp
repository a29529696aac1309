// UTF-8 to code page 437 for the screen, one character at a time.
#include "desk/shell/screen/pc_text.h"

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

std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width) {
    if (width == 0) return lines;
    std::vector<std::string> out;
    for (std::string line : lines) {
        while (line.size() > width) {
            std::size_t cut = line.rfind(' ', width);
            std::size_t next = cut + 1;
            if (cut == std::string::npos || cut == 0) {
                // No blank to break at: after the last slash of a long file name, or at the width.
                cut = line.rfind('/', width - 1);
                cut = cut == std::string::npos || cut == 0 ? width : cut + 1;
                next = cut;
            }
            out.push_back(line.substr(0, cut));
            line = line.substr(next);
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace tsrdesk::shell
