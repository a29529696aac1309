// Whether an alarm rang late, and how a person is told when it was due: the popup and the
// watch's notifications show the moment they ring, which says nothing of a ring that comes
// after the host slept, after a time no desk or watch ran, or after an earlier popup held
// the alarm back.
#pragma once

#include <optional>
#include <string>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

// Late is more than a minute after its time: the appointments of one minute ring one after
// the other, and the next minute may have begun before the last of them rings.
[[nodiscard]] bool rang_late(Moment due, Moment rang);

// "due 10:00", or "due 2026-12-23 10:00" when it was due on another day than it rang; nothing
// for an alarm that did not ring late.
[[nodiscard]] std::optional<std::string> due_note(Moment due, Moment rang);

}  // namespace tsrdesk::book
