// The two directions of the Transfer screen, each in its box with a progress bar, each ending
// with a message that says how it went.
#pragma once

#include <string>
#include <string_view>

#include "desk/shell/transfer/transfer_format.h"

namespace tsrdesk::shell {

class Desk;

// Sends `parcel` (code page 437), shown as `subject` ("The note: 12 characters") and named
// `what` in the messages ("the note").
void send_with_progress(Desk& desk, ParcelKind kind, const std::string& parcel,
                        std::string_view subject, std::string_view what);

// Waits for a parcel until one comes or the person presses Esc, and keeps it: a note in place
// of the present one (asking first), an appointment in the book.
void receive_with_progress(Desk& desk);

struct TransferMessage;
// A message box with `message`: one that beeps for trouble, a titled one otherwise.
void tell(Desk& desk, const TransferMessage& message);

// How long a countdown of `patience` ticks has left after `waited`, in whole seconds.
int seconds_left(std::uint32_t patience, std::uint32_t waited);

}  // namespace tsrdesk::shell
