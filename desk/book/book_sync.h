// One round of keeping the book in memory, its file and the alarm queue in step.
#pragma once

#include <vector>

#include "desk/book/alarm_list.h"
#include "desk/book/book.h"
#include "desk/book/book_file.h"
#include "desk/book/queue_change.h"

namespace tsrdesk::book {

struct SyncResult {
    std::vector<QueueChange> changes;  // what alarmpop did since the last round
    bool reloaded = false;             // another program had changed the file
    AlarmList::Publish published = AlarmList::Publish::Written;
};

// Collects what alarmpop did and saves it (a transaction on the file as it is now), loads the
// file again when another program changed it, and writes the queue anew from the result.
// `book` becomes what the file holds. Call it after each change a person makes (once the
// file transaction for it has returned the new book) and every few seconds while the desk
// runs. A BookError of the file passes on; `book` then holds alarmpop's changes, and the
// queue still holds what it held.
SyncResult synchronize(AlarmList& alarms, BookFile& file, Book& book);
// The same, filling `result` as it goes: what rang is there also when saving it failed.
void synchronize(AlarmList& alarms, BookFile& file, Book& book, SyncResult& result);

}  // namespace tsrdesk::book
