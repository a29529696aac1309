// Collect, save, reload, publish; again when an alarm came in between.
#include "desk/book/book_sync.h"

namespace tsrdesk::book {

SyncResult synchronize(AlarmList& alarms, BookFile& file, Book& book) {
    SyncResult result;
    synchronize(alarms, file, book, result);
    return result;
}

void synchronize(AlarmList& alarms, BookFile& file, Book& book, SyncResult& result) {
    result.reloaded = file.changed_on_disk();
    // An alarm rings at most once a minute, so a few rounds always end in a written queue.
    for (int round = 0; round < 4; ++round) {
        const std::vector<QueueChange> changes = alarms.collect(book);
        if (!changes.empty()) {
            result.changes.insert(result.changes.end(), changes.begin(), changes.end());
            book = file.update([&](Book& fresh) { apply_changes(fresh, changes); });
        } else if (file.changed_on_disk()) {
            book = file.load();
        }
        result.published = alarms.publish(book);
        if (result.published != AlarmList::Publish::QueueChanged) break;
    }
}

}  // namespace tsrdesk::book
