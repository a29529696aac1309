// Conversion of pasted text to what a PC keyboard can type.
#include "terminal/paste_text.h"

#include <optional>

#include "platform/cp437.h"

namespace tsrdesk::terminal {

namespace {

// Plain letters for U+00C0..U+00FF and U+0100..U+017F, used only where code page 437 has no
// form of its own (it has many of the Latin-1 letters).
constexpr std::string_view kLatin1Base =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kLatinExtendedABase =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatin1Base.size() == 64 && kLatinExtendedABase.size() == 128);

// A stand-in of one or more printable bytes, or nothing.
std::optional<std::string_view> stand_in(char32_t c) {
    switch (c) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032:
            return "'";
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x2033:
            return "\"";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            return "-";
        case 0x2026:
            return "...";
        case 0x2022:
            return "\xF9";
        case 0x00A9:
            return "(c)";
        case 0x00AE:
            return "(R)";
        case 0x2122:
            return "TM";
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return " ";
        default:
            break;
    }
    if (c >= 0x2000 && c <= 0x200A) return " ";
    if (c >= 0xC0 && c <= 0xFF) return kLatin1Base.substr(c - 0xC0, 1);
    if (c >= 0x100 && c <= 0x17F) return kLatinExtendedABase.substr(c - 0x100, 1);
    return std::nullopt;
}

}  // namespace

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
        if (const auto text = stand_in(c)) {
            out.cp437 += *text;
            continue;
        }
        ++out.dropped_chars;
    }
    return out;
}

}  // namespace tsrdesk::terminal
