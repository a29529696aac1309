// Decimal numbers as the book's file and the command line write them: ASCII digits, no sign.
#pragma once

#include <string_view>

namespace tsrdesk::book {

// Whether `s` is one to nine ASCII digits, so that its value always fits.
constexpr bool all_digits(std::string_view s) {
    if (s.empty() || s.size() > 9) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The value of digits that all_digits accepted.
constexpr long decimal_value(std::string_view digits) {
    long v = 0;
    for (const char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

}  // namespace tsrdesk::book
