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
#include "desk/book/fields.h"
#include "desk/book/file_lock.h"

namespace tsrdesk::book {

namespace {

// A book of 16 MiB holds some 300,000 appointments; a larger file is not one.
constexpr off_t kLargestBook = 16 << 20;

// A save replaces the book by renaming a new file over it, which the directory allows whatever
// the book's own mode says. So a book that has no write permission at all (made read-only on
// purpose, as chmod 0444 does, which even root should heed) or that this user may not open
// for writing is refused before anything, the lock file included, is written.
void refuse_unwritable(const std::filesystem::path& file, const std::string& name) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;  // read() tells why
    std::string why;
    if ((st.st_mode & 0222) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = std::string("it is read-only (mode ") + mode + ")";
    } else if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        why = std::strerror(errno);
    } else {
        return;
    }
    throw BookError("cannot save the book " + name + ": " + why +
                    "; nothing was written (make the file writable to change the book)");
}

}  // namespace

BookFile::BookFile(std::filesystem::path path) : BookFile(std::move(path), Options{}) {}

BookFile::BookFile(std::filesystem::path path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

std::filesystem::path BookFile::target() const {
    std::error_code ignored;
    if (std::filesystem::is_symlink(path_, ignored)) {
        const auto resolved = std::filesystem::weakly_canonical(path_, ignored);
        if (!ignored) return resolved;
    }
    return path_;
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
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            seen = {};
            return {};
        }
        throw BookError("cannot read the book " + name + ": " + std::strerror(errno));
    }
    std::string text;
    struct stat st {};
    const auto fail = [&](const std::string& why) {
        ::close(fd);
        return BookError("cannot read the book " + name + ": " + why);
    };
    if (::fstat(fd, &st) != 0) throw fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw fail("it is not a regular file");
    if (st.st_size > kLargestBook)
        throw fail("it is larger than 16 MiB, so it is not an appointment book");
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail(std::strerror(errno));
        if (n == 0) break;  // the file shrank while we read it: take what is there
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    ::close(fd);
    seen = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    try {
        return parse_book(text, name);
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

Book BookFile::update(const std::function<void(Book&)>& change) {
    const std::filesystem::path file = target();
    refuse_unwritable(file, path_.string());
    if (const auto dir = file.parent_path(); !dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error)
            throw BookError("cannot save the book " + path_.string() + ": cannot create " +
                            dir.string() + ": " + error.message());
    }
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
