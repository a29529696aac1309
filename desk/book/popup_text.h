// What the alarm popup shows of an occurrence: its text as it fits the popup's line, after the
// time (and day) it starts when a reminder rings ahead of it.
#pragma once

#include <string>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

// The UTF-8 line of at most kPopupTextChars characters for the occurrence of `a` that starts
// at `start` and rings at `alarm`: "09:30 Team meeting" for a reminder on the same day,
// "12/25 09:30 Team meeting" on another, "12/25 Ann's birthday" for an all-day one; the text
// alone when it rings at its start (or on its own day, all-day). A text longer than the room
// ends in "...": the appointment's form shows it whole.
std::string popup_text(const Appointment& a, Moment start, Moment alarm);

}  // namespace tsrdesk::book
