// What the alarm popup did to a queued appointment, as the book takes it over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desk/book/appointment.h"
#include "desk/book/book.h"

namespace tsrdesk::book {

struct QueueChange {
    // In each, the occurrence that rang is marked so in the appointment (Appointment::rang).
    enum class Kind {
        Advanced,  // it rang, and rings again at its next occurrence
        Rang,      // it rang its last: a once appointment, or the last of a count or end day;
                   // the book keeps it as past until it is purged (history.h)
        Ended,     // a repeating one that rang on the last occurrence of the book's years (its
                   // next would fall after kLastYear): the book keeps it, and it rings no more
    };
    Kind kind;
    Appointment before;                // as the book held it when the queue was written
    std::optional<Appointment> after;  // as the book keeps it now; nothing when it leaves it
    Moment when{};                     // the occurrence that rang
    friend bool operator==(const QueueChange&, const QueueChange&) = default;
};

// Applies the changes to `book` (which may be a fresh copy of the file): each to the first
// appointment equal to its `before`. One that the book no longer holds as it was (a person
// changed or deleted it meanwhile) is passed over, so the person's edit wins. Returns how
// many were applied.
std::size_t apply_changes(Book& book, const std::vector<QueueChange>& changes);

// What a person is told of an Ended change: the appointment, the date it rang on, and why.
std::string ended_notice(const QueueChange& ended);

}  // namespace tsrdesk::book
