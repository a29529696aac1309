// Keeping the book in time order as appointments come and go, with the places of the
// repeating ones beside it.
#include "desk/book/book.h"

#include <algorithm>
#include <stdexcept>

#include "desk/book/fields.h"

namespace tsrdesk::book {

namespace {

bool starts_earlier(const Appointment& a, const Appointment& b) {
    return a.start() < b.start();
}

}  // namespace

Book::Book(std::vector<Appointment> appointments) : appointments_(std::move(appointments)) {
    for (const Appointment& a : appointments_)
        if (const auto why = appointment_refusal(a)) throw std::invalid_argument(*why);
    put_in_time_order();
    find_repeating();
}

Book::Book(std::vector<Appointment> appointments, Checked)
    : appointments_(std::move(appointments)) {
    put_in_time_order();
    find_repeating();
}

void Book::put_in_time_order() {
    // A book's file is written in time order, so that reading it needs no sort.
    if (std::is_sorted(appointments_.begin(), appointments_.end(), starts_earlier)) return;
    // Moments and places are sorted, not the appointments with their texts; then each
    // appointment is moved once, to its place.
    std::vector<std::pair<Moment, std::size_t>> order(appointments_.size());
    for (std::size_t i = 0; i < appointments_.size(); ++i)
        order[i] = {appointments_[i].start(), i};
    std::sort(order.begin(), order.end());  // a place breaks a tie: the order stays stable
    std::vector<Appointment> sorted;
    sorted.reserve(appointments_.size());
    for (const auto& [start, i] : order)
        sorted.push_back(std::move(appointments_[i]));
    appointments_ = std::move(sorted);
}

void Book::find_repeating() {
    repeating_.clear();
    for (std::size_t i = 0; i < appointments_.size(); ++i)
        if (appointments_[i].repeat != Repeat::Once) repeating_.push_back(i);
}

void Book::add(Appointment a) {
    if (const auto why = appointment_refusal(a)) throw std::invalid_argument(*why);
    const auto place = std::upper_bound(
        appointments_.begin(), appointments_.end(), a.start(),
        [](Moment when, const Appointment& other) { return when < other.start(); });
    appointments_.insert(place, std::move(a));
    find_repeating();
}

bool Book::remove(const Appointment& a) {
    const auto found = std::find(appointments_.begin(), appointments_.end(), a);
    if (found == appointments_.end()) return false;
    appointments_.erase(found);
    find_repeating();
    return true;
}

bool Book::replace(const Appointment& old, Appointment now) {
    if (const auto why = appointment_refusal(now)) throw std::invalid_argument(*why);
    if (!remove(old)) return false;
    add(std::move(now));
    return true;
}

}  // namespace tsrdesk::book
