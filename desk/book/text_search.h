// Looking for a piece of text in the book as a person searches: the letters of the text and of
// each appointment compared without their case and their accents ("cafe" finds "Café").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

class Book;

class TextQuery {
  public:
    // `utf8` as typed: blanks at either end dropped, the characters the book keeps in another
    // form (typographic quotes, dashes, letters the PC lacks) taken in that form, as the book
    // took them.
    explicit TextQuery(std::string_view utf8);

    // The text looked for, as given after the blanks were dropped.
    [[nodiscard]] const std::string& text() const { return text_; }
    // Nothing is left to look for: the text was empty or blanks.
    [[nodiscard]] bool empty() const { return folded_.empty(); }
    // Whether `a`'s text holds it (an empty query is found nowhere).
    [[nodiscard]] bool found_in(const Appointment& a) const;

  private:
    std::string text_;
    std::string folded_;
};

// The places in book.appointments() of those that hold `query`, in book order.
std::vector<std::size_t> appointments_holding(const Book& book, const TextQuery& query);

// `utf8` as a search compares it: A-Z, the Latin-1 letters and the Greek capitals as plain
// small letters (É and é as e, Σ as σ); bytes that are not UTF-8 stay as they are.
std::string search_folded(std::string_view utf8);

}  // namespace tsrdesk::book
