// Escaping and cutting a file's text for messages.
#include "desk/book/shown_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace tsrdesk::book {

namespace {

std::string escaped_byte(unsigned char byte) {
    if (byte == '\n') return "\\n";
    if (byte == '\t') return "\\t";
    if (byte == '\r') return "\\r";
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

// A control character of U+0080 to U+009F, which some terminals take as the start of a
// sequence.
std::string escaped_code_point(char32_t c) {
    char text[12];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

std::string shown_text(std::string_view text, std::size_t max_chars) {
    // Printable ASCII within the length, as most names and texts are, shows as it stands.
    if (text.size() <= max_chars &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(text);
    std::string shown;
    std::size_t chars = 0;
    while (!text.empty()) {
        if (chars == max_chars) return shown + "...";
        const auto decoded = platform::decode_utf8(text);
        const char32_t c = decoded ? decoded->code_point : 0;
        if (!decoded || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            const auto byte = static_cast<unsigned char>(text.front());
            shown += decoded && c >= 0x80 ? escaped_code_point(c) : escaped_byte(byte);
            text.remove_prefix(decoded ? decoded->length : 1);
        } else {
            shown.append(text.substr(0, decoded->length));
            text.remove_prefix(decoded->length);
        }
        ++chars;
    }
    return shown;
}

}  // namespace tsrdesk::book
