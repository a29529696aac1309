// A 64-bit FNV-1a hash of what identifies an appointment.
#include "desk/calendar/event_uid.h"

#include <cstdint>
#include <cstdio>

#include "desk/book/fields.h"

namespace tsrdesk::calendar {

using namespace std::chrono;

namespace {

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string kept_part_of_date(const book::Appointment& a) {
    const std::string date = book::format_date(a.date);  // YYYY-MM-DD
    switch (a.repeat) {
        case book::Repeat::Once:
            return date;
        case book::Repeat::Daily:
        case book::Repeat::ExceptFriSat:
            return "";
        case book::Repeat::Weekly:
            return std::to_string(weekday{sys_days{a.date}}.c_encoding());
        case book::Repeat::Monthly:
            return date.substr(8);
        case book::Repeat::Yearly:
            return date.substr(5);
    }
    return date;
}

}  // namespace

std::string event_uid(const book::Appointment& a, int copy) {
    const std::string key = std::string(book::repeat_name(a.repeat)) + '\n' +
                            book::format_time(a.time) + '\n' + kept_part_of_date(a) + '\n' + a.text;
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
    std::string uid = hex;
    if (copy > 1) {
        uid += '-';
        uid += std::to_string(copy);
    }
    uid += "@tsrdesk";
    return uid;
}

}  // namespace tsrdesk::calendar
