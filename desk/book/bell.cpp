// The bell's flock and its record: a few lines of text, rewritten in place by the holder.
#include "desk/book/bell.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "desk/book/book_error.h"
#include "desk/book/fields.h"
#include "files/open_file.h"

namespace tsrdesk::book {

namespace {

constexpr std::string_view kHeader = "# tsrdesk bell 1\n";
constexpr std::string_view kOwedFrom = "owed-from ";
constexpr std::string_view kHolder = "holder ";

// "YYYY-MM-DD HH:MM" as the book writes it.
std::optional<Moment> parse_moment(std::string_view text) {
    if (text.size() != 16 || text[10] != ' ') return std::nullopt;
    const auto date = parse_date(text.substr(0, 10));
    const auto time = parse_time(text.substr(11));
    if (!date || !time) return std::nullopt;
    return Appointment{*date, *time, Repeat::Once, {}}.start();
}
}  // namespace

std::filesystem::path Bell::bell_path(const std::filesystem::path& book) {
    std::string name = ".";  // appended piece by piece, see temporary_path
    name += book.filename().string();
    name += ".bell";
    return book.parent_path() / name;
}

Bell::Bell(const std::filesystem::path& book, std::string kind) : kind_(std::move(kind)) {
    std::filesystem::path target;
    try {
        target = files::link_target(book);
    } catch (const files::OpenError& e) {
        throw BookError("cannot ring the book " + book.string() +
                        ": its symbolic links lead round in a circle (" + e.what() + ")");
    }
    path_ = bell_path(target);
    // Not blocking: whatever stands at the bell's name, open returns at once. Not passed on to
    // the programs a ringer starts, which would keep the bell after it ended.
    fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd_.get() < 0)
        throw BookError("cannot ring the book " + book.string() + ": cannot open " +
                        path_.string() + ": " + std::strerror(errno));
}

bool Bell::try_take() {
    if (held_) return true;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    held_ = true;
    return true;
}

Bell::Record Bell::read() const {
    std::array<char, 512> buffer{};
    const ssize_t n = ::pread(fd_.get(), buffer.data(), buffer.size(), 0);
    Record record;
    if (n <= 0) return record;
    std::string_view text(buffer.data(), static_cast<std::size_t>(n));
    if (!text.starts_with(kHeader)) return record;
    text.remove_prefix(kHeader.size());
    bool seen_owed = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) break;  // a line cut short: written as it was read
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.starts_with(kOwedFrom) && !seen_owed) {
            record.owed_from = parse_moment(line.substr(kOwedFrom.size()));
            seen_owed = true;
        } else if (line.starts_with(kHolder) && record.holder.empty()) {
            record.holder = std::string(line.substr(kHolder.size()));
        }
    }
    return record;
}

void Bell::write(Moment owed_from) {
    if (!held_ || written_ == owed_from) return;
    written_ = owed_from;
    std::string text(kHeader);
    text += kOwedFrom;
    text += format_moment(owed_from);
    text += '\n';
    text += kHolder;
    text += kind_ + " (pid " + std::to_string(::getpid()) + ")\n";
    // In place, never renamed: the file must stay the one whose lock is held. A record that a
    // crash cuts short reads as none, and the next holder owes from its own start.
    // A longer record before leaves its tail after this one, where read() looks no further
    // than the first line of each name.
    const bool whole =
        ::pwrite(fd_.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    if (whole && ::ftruncate(fd_.get(), static_cast<off_t>(text.size())) != 0) return;
}

}  // namespace tsrdesk::book
