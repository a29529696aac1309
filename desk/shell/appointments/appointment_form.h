// The form in which a person enters an appointment: date, time, repeat rule and text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "desk/book/appointment.h"

namespace tsrdesk::shell {

class Desk;

// Saves an appointment entered; the reason when it was refused.
using SaveAppointment = std::function<std::optional<std::string>(const book::Appointment&)>;

// A book that cannot be used takes no change: when it cannot, says so (true), at the key that
// asked for a change and before any form opens.
bool refuse_change_while_unusable(Desk& desk);

// Runs the form, filled from `start`, until the appointment is saved with `save` (true) or
// the person goes back (false). Each field is checked as it is left; a refusal says why in a
// message box and keeps the form. Esc with changes asks before it drops them.
bool run_appointment_form(Desk& desk, std::string_view title, const book::Appointment& start,
                          const SaveAppointment& save);

}  // namespace tsrdesk::shell
