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

std::vector<Appointment> in_time_order(std::vector<Appointment> appointments) {
    // A book's file is written in time order, so that reading it needs no sort.
    if (std::is_sorted(appointments.begin(), appointments.end(), starts_earlier))
        return appointments;
    // Moments and places are sorted, not the appointments with their texts; then each
    // appointment is moved once, to its place.
    std::vector<std::pair<Moment, std::size_t>> order(appointments.size());
    for (std::size_t i = 0; i < appointments.size(); ++i)
        order[i] = {appointments[i].start(), i};
    std::sort(order.begin(), order.end());  // a place breaks a tie: the order stays stable
    std::vector<Appointment> sorted;
    sorted.reserve(appointments.size());
    for (const auto& [start, i] : order)
        sorted.push_back(std::move(appointments[i]));
    return sorted;
}

Book::Book(std::vector<Appointment> appointments) : appointments_(std::move(appointments)) {
    for (const Appointment& a : appointments_)
        if (const auto why = appointment_refusal(a)) throw std::invalid_argument(*why);
    put_in_time_order();
    index();
}

Book::Book(std::vector<Appointment> appointments, Checked)
    : appointments_(std::move(appointments)) {
    put_in_time_order();
    index();
}

void Book::put_in_time_order() {
    appointments_ = in_time_order(std::move(appointments_));
}

void Book::index() {
    repeating_.clear();
    longest_once_ = std::chrono::minutes{0};
    earliest_reminder_ = std::chrono::minutes{0};
    latest_reminder_ = std::chrono::minutes{0};
    for (std::size_t i = 0; i < appointments_.size(); ++i) {
        const Appointment& a = appointments_[i];
        if (a.repeat != Repeat::Once) {
            repeating_.push_back(i);
        } else if (a.has_details()) {
            // An all-day one without an end lasts its day.
            const std::chrono::minutes length =
                a.all_day && a.length.count() == 0 ? std::chrono::days{1} : a.length;
            longest_once_ = std::max(longest_once_, length);
            if (a.remind) {
                earliest_reminder_ = std::max(earliest_reminder_, *a.remind);
                latest_reminder_ = std::min(latest_reminder_, *a.remind);
            }
        }
    }
}

void Book::add(Appointment a) {
    if (const auto why = appointment_refusal(a)) throw std::invalid_argument(*why);
    const auto place = std::upper_bound(
        appointments_.begin(), appointments_.end(), a.start(),
        [](Moment when, const Appointment& other) { return when < other.start(); });
    appointments_.insert(place, std::move(a));
    index();
}

bool Book::remove(const Appointment& a) {
    const auto found = std::find(appointments_.begin(), appointments_.end(), a);
    if (found == appointments_.end()) return false;
    appointments_.erase(found);
    index();
    return true;
}

std::size_t Book::remove_if(const std::function<bool(const Appointment&)>& doomed) {
    const std::size_t gone = std::erase_if(appointments_, doomed);
    if (gone > 0) index();
    return gone;
}

bool Book::replace(const Appointment& old, Appointment now) {
    if (const auto why = appointment_refusal(now)) throw std::invalid_argument(*why);
    if (!remove(old)) return false;
    add(std::move(now));
    return true;
}

}  // namespace tsrdesk::book
