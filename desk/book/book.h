// The appointment book: every appointment a person keeps, in time order.
#pragma once

#include <cstddef>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

class Book {
  public:
    // Says that each appointment has been checked already, as parse_appointment checks what
    // it reads: the book takes them without checking them a second time.
    struct Checked {
        explicit Checked() = default;
    };

    Book() = default;
    // The appointments put in time order at once, those at one minute kept in their order
    // here; throws as add does. For a whole file, where adding one by one would take time
    // that grows with the square of its length.
    explicit Book(std::vector<Appointment> appointments);
    // The same for appointments that are all ones the book can hold (appointment_refusal
    // finds nothing wrong with any of them).
    Book(std::vector<Appointment> appointments, Checked);

    // By date and time; appointments at the same minute in the order they were added.
    [[nodiscard]] const std::vector<Appointment>& appointments() const { return appointments_; }
    [[nodiscard]] std::size_t size() const { return appointments_.size(); }
    [[nodiscard]] bool empty() const { return appointments_.empty(); }
    // The places in appointments() of those that repeat, in ascending order. The others ring
    // once, at their start: in time order already, so that the next ones after a moment are
    // found by a binary search instead of a look at each.
    [[nodiscard]] const std::vector<std::size_t>& repeating() const { return repeating_; }

    // Throws std::invalid_argument with appointment_refusal's reason when the book cannot
    // hold `a`; check with appointment_refusal first to tell a person why.
    void add(Appointment a);
    // Removes the first appointment equal to `a`; false when there is none.
    bool remove(const Appointment& a);
    // Puts `now` in place of the first appointment equal to `old`; false (and nothing
    // changes) when there is none. Throws as add does for a `now` the book cannot hold.
    bool replace(const Appointment& old, Appointment now);

    friend bool operator==(const Book& a, const Book& b) {
        return a.appointments_ == b.appointments_;
    }

  private:
    void put_in_time_order();
    void find_repeating();

    std::vector<Appointment> appointments_;
    std::vector<std::size_t> repeating_;
};

}  // namespace tsrdesk::book
