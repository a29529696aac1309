// A copy of the person's book for a desk on a demo clock (--date, --time): the alarms a demo
// rings and the changes made in it go to the copy, in a private folder of its own that goes
// when the desk ends, and the book stays as it was.
#pragma once

#include <filesystem>

namespace tsrdesk::app {

class BookCopy {
  public:
    // Copies `book`, when there is one, into a new owner-only folder under the temporary
    // directory ($TMPDIR, else /tmp). Throws std::runtime_error with the reason when the
    // folder cannot be made or the book cannot be copied (it is not a regular file, or
    // cannot be read).
    explicit BookCopy(const std::filesystem::path& book);
    // Removes the folder and the copy.
    ~BookCopy();
    BookCopy(const BookCopy&) = delete;
    BookCopy& operator=(const BookCopy&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return copy_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path copy_;
};

}  // namespace tsrdesk::app
