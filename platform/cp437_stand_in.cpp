// Stand-ins for the characters that code page 437 has no glyph for.
#include "platform/cp437.h"

namespace tsrdesk::platform {

namespace {

// Plain letters for U+00C0..U+00FF and U+0100..U+017F, used only where code page 437 has no
// form of its own (it has many of the Latin-1 letters).
constexpr std::string_view kLatin1Base =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kLatinExtendedABase =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatin1Base.size() == 64 && kLatinExtendedABase.size() == 128);

}  // namespace

std::optional<std::string_view> cp437_stand_in(char32_t c) {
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

}  // namespace tsrdesk::platform
