// Taking over the popup's changes into a book.
#include "desk/book/queue_change.h"

namespace tsrdesk::book {

std::size_t apply_changes(Book& book, const std::vector<QueueChange>& changes) {
    std::size_t applied = 0;
    for (const QueueChange& c : changes) {
        const bool done = c.after ? book.replace(c.before, *c.after) : book.remove(c.before);
        if (done) ++applied;
    }
    return applied;
}

}  // namespace tsrdesk::book
