// Keeping the book in time order as appointments come and go.
#include "desk/book/book.h"

#include <algorithm>
#include <stdexcept>

#include "desk/book/fields.h"

namespace tsrdesk::book {

Book::Book(std::vector<Appointment> appointments) : appointments_(std::move(appointments)) {
    for (const Appointment& a : appointments_)
        if (const auto why = appointment_refusal(a)) throw std::invalid_argument(*why);
    std::stable_sort(
        appointments_.begin(), appointments_.end(),
        [](const Appointment& a, const Appointment& b) { return a.start() < b.start(); });
}

void Book::add(Appointment a) {
    if (const auto why = appointment_refusal(a)) throw std::invalid_argument(*why);
    const auto place = std::upper_bound(
        appointments_.begin(), appointments_.end(), a.start(),
        [](Moment when, const Appointment& other) { return when < other.start(); });
    appointments_.insert(place, std::move(a));
}

bool Book::remove(const Appointment& a) {
    const auto found = std::find(appointments_.begin(), appointments_.end(), a);
    if (found == appointments_.end()) return false;
    appointments_.erase(found);
    return true;
}

bool Book::replace(const Appointment& old, Appointment now) {
    if (const auto why = appointment_refusal(now)) throw std::invalid_argument(*why);
    if (!remove(old)) return false;
    add(std::move(now));
    return true;
}

}  // namespace tsrdesk::book
