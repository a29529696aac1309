// The machine's clock as the book counts time: read from the BIOS, so that the timer's work
// may ask it too.
#pragma once

#include <chrono>

#include "desk/book/appointment.h"
#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

// Today's date.
[[nodiscard]] std::chrono::year_month_day clock_day(const Caller& caller);
// The moment now, to the minute.
[[nodiscard]] book::Moment clock_minute(const Caller& caller);

}  // namespace tsrdesk::shell
