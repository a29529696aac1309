// Few words for an appointment's time, rule and details.
#include "desk/shell/appointments/appointment_words.h"

#include "desk/book/details.h"
#include "desk/book/fields.h"
#include "desk/book/occurrence.h"

namespace tsrdesk::shell {

using namespace std::chrono;

book::TimeOfDay end_time(const book::Appointment& a) {
    const minutes end = (hours{a.time.hour} + minutes{a.time.minute} + a.length) % days{1};
    return {static_cast<int>(end / hours{1}), static_cast<int>(end % hours{1} / minutes{1})};
}

std::string time_words(const book::Appointment& a) {
    if (a.all_day) {
        const minutes length = book::length_of(a);
        return length > days{1} ? "all day " + book::format_duration(length) : "all day";
    }
    std::string words = book::format_time(a.time);
    if (a.length.count() == 0) return words;
    if (a.length >= days{1}) return words + " +" + book::format_duration(a.length);
    return words + "-" + book::format_time(end_time(a));
}

std::string repeat_words(const book::Appointment& a) {
    if (a.repeat == book::Repeat::Weekly && a.days != 0) return book::format_weekdays(a.days);
    return std::string(book::repeat_name(a.repeat));
}

std::string detail_words(const book::Appointment& a) {
    std::string words;
    const auto add = [&words](const std::string& part) {
        if (!words.empty()) words += ", ";
        words += part;
    };
    if (a.repeat == book::Repeat::Weekly && a.days != 0)
        add("weekly on " + book::format_weekdays(a.days));
    if (a.count > 0) add(std::to_string(a.count) + (a.count == 1 ? " time" : " times"));
    if (a.until) add("until " + book::format_date(*a.until));
    if (!a.except.empty())
        add(std::to_string(a.except.size()) + (a.except.size() == 1 ? " day" : " days") +
            " left out");
    if (a.remind) {
        if (a.remind->count() < 0)
            add("reminder " + book::format_duration(-*a.remind) + " after the start");
        else
            add("reminder " + book::format_duration(*a.remind) + " before");
    }
    return words;
}

}  // namespace tsrdesk::shell
