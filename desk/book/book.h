// The appointment book: every appointment a person keeps, in time order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

// `appointments` by date and time, those at one minute kept in their order here.
std::vector<Appointment> in_time_order(std::vector<Appointment> appointments);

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
    // Of the once appointments: the longest that one lasts, and the furthest that a reminder
    // lies before its start (0 or more) and after it (0 or less), so that those which overlap
    // a moment, or ring after it, are found by a binary search too.
    [[nodiscard]] std::chrono::minutes longest_once() const { return longest_once_; }
    [[nodiscard]] std::chrono::minutes earliest_once_reminder() const { return earliest_reminder_; }
    [[nodiscard]] std::chrono::minutes latest_once_reminder() const { return latest_reminder_; }

    // How many days the book keeps an appointment that has rung its last (history.h), or
    // nothing to keep it for ever; kKeepPastDays unless the person has set it.
    [[nodiscard]] std::optional<int> keep_past() const {
        return keep_past_.value_or(kKeepPastDays);
    }
    // Whether the person has set it (the book's file then says so).
    [[nodiscard]] bool keep_past_set() const { return keep_past_.has_value(); }
    // `days` nothing: for ever. reset_keep_past goes back to the default.
    void set_keep_past(std::optional<int> days) { keep_past_ = days; }
    void reset_keep_past() { keep_past_.reset(); }
    static constexpr int kKeepPastDays = 30;

    // Throws std::invalid_argument with appointment_refusal's reason when the book cannot
    // hold `a`; check with appointment_refusal first to tell a person why.
    void add(Appointment a);
    // Removes the first appointment equal to `a`; false when there is none.
    bool remove(const Appointment& a);
    // Removes every appointment for which `doomed` holds; how many went.
    std::size_t remove_if(const std::function<bool(const Appointment&)>& doomed);
    // Puts `now` in place of the first appointment equal to `old`; false (and nothing
    // changes) when there is none. Throws as add does for a `now` the book cannot hold.
    bool replace(const Appointment& old, Appointment now);

    friend bool operator==(const Book& a, const Book& b) {
        return a.appointments_ == b.appointments_ && a.keep_past_ == b.keep_past_;
    }

  private:
    void put_in_time_order();
    void index();

    std::vector<Appointment> appointments_;
    std::vector<std::size_t> repeating_;
    std::chrono::minutes longest_once_{0};
    std::chrono::minutes earliest_reminder_{0};
    std::chrono::minutes latest_reminder_{0};
    std::optional<std::optional<int>> keep_past_;  // the person's setting, if any
};

}  // namespace tsrdesk::book
