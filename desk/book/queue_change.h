// What the alarm popup did to a queued appointment, as the book takes it over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desk/book/appointment.h"
#include "desk/book/book.h"

namespace tsrdesk::book {

struct QueueChange {
    enum class Kind {
        Advanced,  // it rang, and the popup moved it on to its next occurrence
        Dropped,   // a once appointment that rang
        Ended,     // a repeating one that rang on the last occurrence of the book's years (its
                   // next would fall after kLastYear): the book keeps it, on the date of that
                   // occurrence, and it rings no more
    };
    Kind kind;
    Appointment before;                // as the book held it when the queue was written
    std::optional<Appointment> after;  // its new date; nothing when it leaves the book
    Moment when{};                     // the occurrence that rang
    friend bool operator==(const QueueChange&, const QueueChange&) = default;
};

// Applies the changes to `book` (which may be a fresh copy of the file): each to the first
// appointment equal to its `before`. One that the book no longer holds as it was (a person
// changed or deleted it meanwhile) is passed over, so the person's edit wins. Returns how
// many were applied.
std::size_t apply_changes(Book& book, const std::vector<QueueChange>& changes);

// What a person is told of an Ended change: the appointment, the date it stays on, and why.
std::string ended_notice(const QueueChange& ended);

}  // namespace tsrdesk::book
