// Telling a late alarm by its due moment.
#include "desk/book/late_ring.h"

#include "desk/book/fields.h"

namespace tsrdesk::book {

bool rang_late(Moment due, Moment rang) {
    return rang - due > std::chrono::minutes{1};
}

std::optional<std::string> due_note(Moment due, Moment rang) {
    if (!rang_late(due, rang)) return std::nullopt;
    const std::string moment = format_moment(due);
    const bool same_day =
        std::chrono::floor<std::chrono::days>(due) == std::chrono::floor<std::chrono::days>(rang);
    return "due " + (same_day ? moment.substr(11) : moment);
}

}  // namespace tsrdesk::book
