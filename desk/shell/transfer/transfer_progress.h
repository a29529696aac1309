// The two directions of a transfer, each in its box with a progress bar while the parcel goes,
// each ending with a message that says how it went.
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

}  // namespace tsrdesk::shell
