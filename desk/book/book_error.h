// A book that cannot be read or saved; the message names the file (and line) and what to do.
#pragma once

#include <stdexcept>
#include <string>

namespace tsrdesk::book {

class BookError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A change that no longer fits the book as it is on disk: another program changed or deleted
// the appointment meanwhile.
class BookConflict : public BookError {
  public:
    using BookError::BookError;
};

}  // namespace tsrdesk::book
