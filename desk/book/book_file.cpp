// Loading, change detection and locked read-change-save transactions of the book's file.
#include "desk/book/book_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "desk/book/book_error.h"
#include "desk/book/book_format.h"
#include "desk/book/book_path.h"
#include "desk/book/fields.h"
#include "desk/book/file_lock.h"
#include "files/open_file.h"

namespace tsrdesk::book {

namespace {

// A book of 16 MiB holds some 300,000 appointments; a larger file is not one.
constexpr off_t kLargestBook = 16 << 20;

// A save replaces the book by renaming a new file over it, which the directory allows whatever
// the book's own mode says. So a book that has no write permission at all (made read-only on
// purpose, as chmod 0444 does, which even root should heed) or that this user may not open
// for writing is refused before anything, the lock file included, is written.
std::optional<std::string> unwritable(const std::filesystem::path& file, const std::string& name) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;  // read() tells why
    std::string why;
    if ((st.st_mode & 0222) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = std::string("it is read-only (mode ") + mode + ")";
    } else if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        why = std::strerror(errno);
    } else {
        return std::nullopt;
    }
    return "cannot save the book " + name + ": " + why +
           "; nothing was written (make the file writable to change the book)";
}

}  // namespace

BookFile::BookFile(std::filesystem::path path) : BookFile(std::move(path), Options{}) {}

BookFile::BookFile(std::filesystem::path path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

std::filesystem::path BookFile::target() const {
    try {
        return files::link_target(path_);
    } catch (const files::OpenError& e) {
        throw BookError("cannot save the book " + path_.string() +
                        ": its symbolic links lead round in a circle (" + e.what() + ")");
    }
}

std::optional<std::string> BookFile::save_refusal() const {
    return unwritable(target(), path_.string());
}

bool BookFile::missing() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

BookFile::Signature BookFile::signature_now() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool BookFile::changed_on_disk() const {
    return !(signature_now() == seen_);
}

Book BookFile::read(Signature& seen) const {
    const std::string name = path_.string();
    const auto fail = [&](const std::string& why) {
        return BookError("cannot read the book " + name + ": " + why);
    };
    files::OpenFile file;
    try {
        file = files::open_for_reading(path_);
    } catch (const files::OpenError& e) {
        if (e.error() == ENOENT) {
            seen = {};
            return {};
        }
        throw fail(e.what());
    }
    const struct stat& st = file.status;
    if (st.st_size > kLargestBook)
        throw fail("it is larger than 16 MiB, so it is not an appointment book");
    std::optional<std::string> text;
    try {
        text = files::read_to_end(file.fd.get(), kLargestBook);
    } catch (const files::OpenError& e) {
        throw fail(e.what());
    }
    if (!text) throw fail("it is larger than 16 MiB, so it is not an appointment book");
    seen = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    try {
        return parse_book(*text, name);
    } catch (const BookError& e) {
        throw BookError(std::string(e.what()) +
                        "; the file was left as it is: mend that line, or move the file away to "
                        "start a new book");
    }
}

Book BookFile::load() {
    Signature seen;
    Book book = read(seen);
    seen_ = seen;
    return book;
}

void BookFile::make_folder_or_refuse(const std::filesystem::path& file) const {
    const std::filesystem::path dir = file.parent_path();
    if (dir.empty()) return;
    struct stat st {};
    const bool present = ::stat(dir.c_str(), &st) == 0;
    if (present && S_ISDIR(st.st_mode)) return;
    const std::string name = path_.string();
    // The default book's folders (under the XDG data directory) are tsrdesk's own to make.
    // Any other folder was named by a person, and a missing one is most likely a mistyped
    // name: the book is made in a folder that is there, never in a new one.
    if (!present && is_default_book(path_)) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (!error) return;
        throw BookError("cannot save the book " + name + ": cannot create " + dir.string() + ": " +
                        error.message());
    }
    const std::string through = file == path_ ? "" : " (a symbolic link to " + file.string() + ")";
    const std::string what =
        present ? dir.string() + " is " + files::kind_of(st.st_mode) + ", not a folder"
                : "there is no folder " + dir.string();
    throw BookError("cannot save the book " + name + through + ": " + what +
                    "; nothing was written (tsrdesk makes a book's file, never its folders: "
                    "check the name, or make the folder first)");
}

Book BookFile::update(const std::function<void(Book&)>& change) {
    const std::filesystem::path file = target();
    if (const auto why = unwritable(file, path_.string())) throw BookError(*why);
    make_folder_or_refuse(file);
    const FileLock lock(file, options_.lock_patience);
    Signature seen;
    Book book = read(seen);
    change(book);
    save_atomically(file, format_book(book), options_.observer);
    seen_ = signature_now();
    return book;
}

Book BookFile::add(const Appointment& a) {
    return update([&](Book& book) { book.add(a); });
}

Book BookFile::remove(const Appointment& a) {
    return update([&](Book& book) {
        if (!book.remove(a))
            throw BookConflict("\"" + format_appointment(a) + "\" is no longer in " +
                               path_.string() + ": another program changed or deleted it");
    });
}

Book BookFile::replace(const Appointment& old, const Appointment& now) {
    return update([&](Book& book) {
        if (!book.replace(old, now))
            throw BookConflict("\"" + format_appointment(old) + "\" is no longer in " +
                               path_.string() + ": another program changed or deleted it");
    });
}

}  // namespace tsrdesk::book
