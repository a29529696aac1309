// Local time through localtime_r.
#include "desk/calendar/local_zone.h"

namespace tsrdesk::calendar {

using namespace std::chrono;

namespace {

constexpr std::time_t kQuarterHour = 15 * 60;

std::tm local_tm(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace

LocalZone::LocalZone() {
    ::tzset();
}

book::Moment LocalZone::moment_at(std::time_t t) const {
    const std::tm local = local_tm(t);
    const year_month_day date{year{local.tm_year + 1900},
                              month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return book::Moment{local_days{date}} + hours{local.tm_hour} + minutes{local.tm_min};
}

int LocalZone::offset_at(std::time_t t) {
    const std::time_t quarter = t >= 0 ? t / kQuarterHour : (t - kQuarterHour + 1) / kQuarterHour;
    const auto [place, fresh] = offsets_.try_emplace(quarter, 0);
    if (fresh) place->second = static_cast<int>(local_tm(quarter * kQuarterHour).tm_gmtoff);
    return place->second;
}

}  // namespace tsrdesk::calendar
