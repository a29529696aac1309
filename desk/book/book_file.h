// The book on disk, shared by every desk and `tsrdesk add` that use the same file.
//
// Nobody holds the file open or locked for long. Each change is a short transaction under the
// book's lock (FileLock): read the file as it is now, apply the one change a person made
// (add, replace, remove, or what the alarm popup did), save atomically, unlock. So a change
// never overwrites what another program saved meanwhile: it is applied on top of it, and a
// change whose appointment another program has replaced or deleted is refused with
// BookConflict instead. A program showing the book asks changed_on_disk() now and then (a
// stat) and loads again when it says so.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "desk/book/appointment.h"
#include "desk/book/atomic_save.h"
#include "desk/book/book.h"

namespace tsrdesk::book {

class BookFile {
  public:
    struct Options {
        // How long a change waits for another program's change to end.
        std::chrono::milliseconds lock_patience{3000};
        SaveObserver observer;  // told of each step of every save (for tests)
    };

    // `path` need not exist yet; a symbolic link is followed, and saves replace its target
    // (the file that a dangling link names is made there, with its lock and temporary file
    // beside it, so that the rename stays on that file system).
    explicit BookFile(std::filesystem::path path);
    BookFile(std::filesystem::path path, Options options);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // The book as the file holds it now; a missing file is an empty book. Throws BookError
    // naming the file (and line) when it cannot be read or is not a book; the file is left as
    // it is.
    Book load();

    // Whether another program has changed the file since this object last loaded or saved it.
    [[nodiscard]] bool changed_on_disk() const;
    // Why a change could not be saved, as update refuses it: the book has no write permission
    // at all, or this user may not write it. Nothing when it can be (or the file is missing).
    [[nodiscard]] std::optional<std::string> save_refusal() const;
    // Whether nothing is at the path (nor at the end of its symbolic link): the book is new.
    [[nodiscard]] bool missing() const;

    // Under the lock: loads the book as it is now, lets `change` edit it and saves the result
    // atomically. A missing file is made; a missing folder only for the default book, whose
    // folders are tsrdesk's own (a folder a person named that is not there is refused with
    // BookError: most likely a mistyped name). Returns the book saved.
    // When loading fails or `change` throws, nothing is written and the exception passes on;
    // so too, with BookError, for a book without any write permission or one this user may
    // not write.
    Book update(const std::function<void(Book&)>& change);

    // The person's changes as transactions. remove and replace throw BookConflict when the
    // file no longer holds an appointment equal to the one they name.
    Book add(const Appointment& a);
    Book remove(const Appointment& a);
    Book replace(const Appointment& old, const Appointment& now);

  private:
    // What stat says of the file: enough to see that anyone replaced or rewrote it.
    struct Signature {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{};
        friend bool operator==(const Signature& a, const Signature& b) {
            return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
                   a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
                   a.modified.tv_nsec == b.modified.tv_nsec;
        }
    };

    [[nodiscard]] std::filesystem::path target() const;
    void make_folder_or_refuse(const std::filesystem::path& file) const;
    [[nodiscard]] Signature signature_now() const;
    Book read(Signature& seen) const;

    std::filesystem::path path_;
    Options options_;
    Signature seen_;
};

}  // namespace tsrdesk::book
