// Text found without regard to case or accents: both sides folded to plain small letters,
// then compared as bytes (a UTF-8 sequence never matches in the middle of another).
#include "desk/book/text_search.h"

#include "desk/book/book.h"
#include "desk/book/text_rules.h"
#include "platform/cp437.h"

namespace tsrdesk::book {

namespace {

// The letters of Latin-1 from U+00C0 on, each as the plain small letter it is looked for as.
constexpr std::u32string_view kLatin1Letters =
    U"aaaaaa\u00E6ceeeeiiii\u00F0nooooo\u00D7ouuuuy\u00FE\u00DF"
    U"aaaaaa\u00E6ceeeeiiii\u00F0nooooo\u00F7ouuuuy\u00FEy";
static_assert(kLatin1Letters.size() == 64);

// A character as a search compares it: a capital as its small letter, a Latin letter with an
// accent as its plain letter.
char32_t search_form(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xFF) return kLatin1Letters[c - 0xC0];
    // Α to Ω, but not the gap at U+03A2.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    return c;
}

std::string_view without_blanks_around(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string search_folded(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto c = static_cast<unsigned char>(utf8.front());
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
            utf8.remove_prefix(1);
            continue;
        }
        const auto decoded = platform::decode_utf8(utf8);
        if (!decoded) {
            out += utf8.front();
            utf8.remove_prefix(1);
            continue;
        }
        platform::append_utf8(out, search_form(decoded->code_point));
        utf8.remove_prefix(decoded->length);
    }
    return out;
}

TextQuery::TextQuery(std::string_view utf8)
    : text_(without_blanks_around(utf8)), folded_(search_folded(with_stand_ins(text_))) {}

bool TextQuery::found_in(const Appointment& a) const {
    return !folded_.empty() && search_folded(a.text).find(folded_) != std::string::npos;
}

std::vector<std::size_t> appointments_holding(const Book& book, const TextQuery& query) {
    std::vector<std::size_t> found;
    if (query.empty()) return found;
    const auto& all = book.appointments();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (query.found_in(all[i])) found.push_back(i);
    return found;
}

}  // namespace tsrdesk::book
