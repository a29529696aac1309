// Taking over the popup's changes into a book.
#include "desk/book/queue_change.h"

#include "desk/book/fields.h"

namespace tsrdesk::book {

std::size_t apply_changes(Book& book, const std::vector<QueueChange>& changes) {
    std::size_t applied = 0;
    for (const QueueChange& c : changes) {
        const bool done = c.after ? book.replace(c.before, *c.after) : book.remove(c.before);
        if (done) ++applied;
    }
    return applied;
}

std::string ended_notice(const QueueChange& ended) {
    const Appointment& a = ended.after.value_or(ended.before);
    return "\"" + a.text + "\" (" + std::string(repeat_name(a.repeat)) + ") rang on " +
           format_date(a.rang.value_or(a.date)) +
           ", the last day the book holds for it: it stays there and rings no more.";
}

}  // namespace tsrdesk::book
