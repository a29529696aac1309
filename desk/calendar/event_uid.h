// UIDs for exported appointments: the same appointment gets the same UID on every export.
#pragma once

#include <string>

#include "desk/book/appointment.h"

namespace tsrdesk::calendar {

// "<16 hex digits>@tsrdesk", or "<16 hex digits>-N@tsrdesk" for the N-th appointment of a
// book with the same identity (N from 2), from the appointment's text, time, rule and the part of
// its date that the rule keeps (all of it for once, the weekday for weekly, the day for monthly,
// month and day for yearly, none for daily): so a repeating appointment that the popup moves on to
// its next date keeps its UID, and calendar programs see the same event again.
std::string event_uid(const book::Appointment& a, int copy);

}  // namespace tsrdesk::calendar
