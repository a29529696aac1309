// Conversion of pasted text to what a PC keyboard can type.
#include "terminal/paste_text.h"

#include <optional>

#include "platform/cp437.h"

namespace tsrdesk::terminal {

PasteText paste_to_cp437(std::string_view utf8) {
    PasteText out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto decoded = platform::decode_utf8(utf8.substr(i));
        if (!decoded) {
            ++out.dropped_chars;
            ++i;
            continue;
        }
        i += decoded->length;
        const char32_t c = decoded->code_point;
        if (c == '\r' || c == '\n') {
            // CR LF is one line end.
            if (c == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            out.cp437.push_back('\r');
            continue;
        }
        if (c == '\t') {
            out.cp437.push_back('\t');
            continue;
        }
        const auto byte = platform::unicode_to_cp437(c);
        if (byte && *byte >= 0x20 && *byte != 0x7F) {
            out.cp437.push_back(static_cast<char>(*byte));
            continue;
        }
        if (const auto text = platform::cp437_stand_in(c)) {
            out.cp437 += *text;
            continue;
        }
        ++out.dropped_chars;
    }
    return out;
}

}  // namespace tsrdesk::terminal
