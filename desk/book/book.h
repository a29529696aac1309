// The appointment book: every appointment a person keeps, in time order.
#pragma once

#include <cstddef>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

class Book {
  public:
    Book() = default;
    // The appointments put in time order at once, those at one minute kept in their order
    // here; throws as add does. For a whole file, where adding one by one would take time
    // that grows with the square of its length.
    explicit Book(std::vector<Appointment> appointments);

    // By date and time; appointments at the same minute in the order they were added.
    [[nodiscard]] const std::vector<Appointment>& appointments() const { return appointments_; }
    [[nodiscard]] std::size_t size() const { return appointments_.size(); }
    [[nodiscard]] bool empty() const { return appointments_.empty(); }

    // Throws std::invalid_argument with appointment_refusal's reason when the book cannot
    // hold `a`; check with appointment_refusal first to tell a person why.
    void add(Appointment a);
    // Removes the first appointment equal to `a`; false when there is none.
    bool remove(const Appointment& a);
    // Puts `now` in place of the first appointment equal to `old`; false (and nothing
    // changes) when there is none. Throws as add does for a `now` the book cannot hold.
    bool replace(const Appointment& old, Appointment now);

    friend bool operator==(const Book&, const Book&) = default;

  private:
    std::vector<Appointment> appointments_;
};

}  // namespace tsrdesk::book
