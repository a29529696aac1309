// Checks texts character by character, so that a refusal names the character at fault.
#include "desk/book/text_rules.h"

#include <cstdio>
#include <vector>

#include "platform/cp437.h"

namespace tsrdesk::book {

namespace {

std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

bool is_control(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// Printable ASCII, which code page 437 shows as itself: the texts of most books, checked
// without decoding them character by character.
bool printable_ascii(std::string_view text) {
    for (const char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

std::optional<std::string> text_refusal(std::string_view utf8, std::size_t max_chars,
                                        std::string_view what, std::string_view holder) {
    if (!utf8.empty() && utf8.size() <= max_chars && printable_ascii(utf8)) return std::nullopt;
    const std::string subject(what);
    if (utf8.empty()) return subject + " is empty";
    std::size_t chars = 0;
    for (std::string_view rest = utf8; !rest.empty(); ++chars) {
        const auto decoded = platform::decode_utf8(rest);
        if (!decoded)
            return subject + " is not valid UTF-8 (byte " +
                   std::to_string(utf8.size() - rest.size() + 1) + ")";
        const char32_t c = decoded->code_point;
        if (is_control(c))
            return subject + " holds the control character " + code_point_name(c) +
                   "; the popup shows one line of printable characters";
        const auto byte = platform::unicode_to_cp437(c);
        if (!byte || *byte < 0x20) {
            std::string shown;
            platform::append_utf8(shown, c);
            return subject + " holds \"" + shown + "\" (" + code_point_name(c) + "), which " +
                   (byte ? "the popup would show as a control code" : "the PC cannot show");
        }
        rest.remove_prefix(decoded->length);
    }
    if (chars > max_chars)
        return subject + " has " + std::to_string(chars) + " characters; " + std::string(holder) +
               " " + std::to_string(max_chars) + " at most";
    return std::nullopt;
}

std::string with_stand_ins(std::string_view utf8) {
    if (printable_ascii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto decoded = platform::decode_utf8(utf8);
        const std::size_t length = decoded ? decoded->length : 1;
        const auto byte = decoded ? platform::unicode_to_cp437(decoded->code_point) : std::nullopt;
        const bool shown = byte && *byte >= 0x20 && *byte != 0x7F;
        const auto stand_in = decoded && !shown && !is_control(decoded->code_point)
                                  ? platform::cp437_stand_in(decoded->code_point)
                                  : std::nullopt;
        if (stand_in)
            out += platform::cp437_to_utf8(*stand_in);
        else
            out.append(utf8.substr(0, length));
        utf8.remove_prefix(length);
    }
    return out;
}

std::string fitted(std::string_view utf8, std::size_t max_chars) {
    // The byte where each character begins, up to one beyond the room.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < utf8.size() && starts.size() <= max_chars; ++at)
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) starts.push_back(at);
    if (starts.size() <= max_chars) return std::string(utf8);
    const std::size_t kept = max_chars >= 3 ? max_chars - 3 : 0;
    return std::string(utf8.substr(0, starts[kept])) + std::string(max_chars - kept, '.');
}

std::string to_pc_text(std::string_view utf8) {
    return platform::utf8_to_cp437(utf8).value_or(std::string{});
}

}  // namespace tsrdesk::book
