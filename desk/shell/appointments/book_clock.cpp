// The BIOS clock's date and time as the book's.
#include "desk/shell/appointments/book_clock.h"

#include "desk/shell/calls/bios_calls.h"

namespace tsrdesk::shell {

using namespace std::chrono;

year_month_day clock_day(const Caller& caller) {
    const ClockDate d = clock_date(caller);
    return {year{d.year}, month{static_cast<unsigned>(d.month)}, day{static_cast<unsigned>(d.day)}};
}

book::Moment clock_minute(const Caller& caller) {
    const local_days today{clock_day(caller)};
    const ClockTime t = clock_time(caller);
    return book::Moment{today} + hours{t.hour} + minutes{t.minute};
}

}  // namespace tsrdesk::shell
