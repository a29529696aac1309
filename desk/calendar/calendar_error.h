// An iCalendar file that cannot be read: the message names the file and line and what is wrong.
#pragma once

#include <stdexcept>

namespace tsrdesk::calendar {

class CalendarError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tsrdesk::calendar
