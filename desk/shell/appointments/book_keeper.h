// The desk's appointment book: the appointments in memory, their file, and the alarm queue that
// alarmpop rings from, kept in step with each other.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/book/alarm_list.h"
#include "desk/book/bell.h"
#include "desk/book/book.h"
#include "desk/book/book_file.h"
#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

class BookKeeper {
  public:
    // Reads the book (a file that cannot be read leaves it empty, and problem() says why) and
    // writes the queue, when the desk holds the book's bell (book::Bell): while another program
    // rings the book (a watch, another desk), this one stands by with an empty queue and takes
    // the bell over once that program has ended. `read_only` keeps the file as it is: the book is
    // shown and followed as others change it, but it takes no changes and writes no queue, so none
    // of it rings. Throws std::invalid_argument for a label the popup cannot show whole.
    BookKeeper(const Caller& caller, const std::filesystem::path& file, const std::string& label,
               bool read_only);

    [[nodiscard]] const book::Book& book() const { return book_; }
    // Why the file cannot be used now (it names the file and line), if it cannot.
    [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }
    // What the book last did of its own that a person must hear of: an appointment that rang
    // on its last day in the book's years and stays there. Until the person's next change.
    [[nodiscard]] const std::optional<std::string>& notice() const { return notice_; }
    // Who rings the book's alarms while another program does: a line for the Today panel.
    [[nodiscard]] const std::optional<std::string>& bell_note() const { return bell_note_; }
    [[nodiscard]] const std::filesystem::path& path() const { return file_.path(); }
    // Counts the changes of the book, so that a view can tell it must be drawn again.
    [[nodiscard]] std::uint64_t version() const { return version_; }

    // A person's change: a transaction on the file as it is now, then the queue. The reason
    // when it was refused; nothing changed then.
    std::optional<std::string> add(const book::Appointment& a);
    std::optional<std::string> replace(const book::Appointment& old, const book::Appointment& now);
    std::optional<std::string> remove(const book::Appointment& a);

    // From the timer: follows what alarmpop did to the queue and what other programs saved to
    // the file, and writes the queue anew when the clock's minute has changed. Costs a look at
    // the clock, the file's status and the queue when nothing changed.
    void keep_in_step();
    // The file's status is read only when `may_have_changed` says so (a watch on the file).
    void set_change_hint(std::function<bool()> may_have_changed) {
        may_have_changed_ = std::move(may_have_changed);
    }
    // While it lives, keep_in_step leaves the book alone: a person is changing it, and their
    // change goes first (what alarmpop did meanwhile follows it).
    class Hold {
      public:
        explicit Hold(BookKeeper& keeper) : keeper_(&keeper) { ++keeper.held_; }
        ~Hold() { --keeper_->held_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        BookKeeper* keeper_;
    };

    // The desk ends: a last round, then the queue is taken back from alarmpop (word 10Dh of the
    // SystemDataBlock cleared, the clock alarm reset) before DOS frees its block.
    void close();
    // The same without any call, for a desk that ends by a fault.
    void withdraw() noexcept;

  private:
    using Change = std::function<void(book::Book&)>;
    std::optional<std::string> change(const Change& change);
    void synchronize();
    // Takes the bell when no other program holds it; alarms owed since the last holder's
    // record are owed to this desk's queue then.
    void take_bell();
    [[nodiscard]] bool stands_by() const { return bell_ && !bell_->held(); }
    // What alarmpop changes when it rings: the count, the order and the first entry's date.
    [[nodiscard]] std::vector<std::uint8_t> queue_fingerprint() const;

    const Caller* caller_;
    book::BookFile file_;
    bool read_only_;
    book::Book book_;
    std::optional<std::string> problem_;
    std::optional<std::string> notice_;
    std::unique_ptr<book::AlarmList> alarms_;
    // None for a desk that rings nothing, or whose book's folder cannot hold a bell: that desk
    // rings on its own, as desks did before there was a bell.
    std::optional<book::Bell> bell_;
    std::optional<std::string> bell_note_;
    std::uint16_t system_data_ = 0;
    std::vector<std::uint8_t> fingerprint_;
    std::uint64_t version_ = 0;
    std::function<bool()> may_have_changed_;
    int held_ = 0;
    bool closed_ = false;
};

// The label as the popup's title shows it: followed by a blank before the popup count, when
// there is room for one.
[[nodiscard]] std::string popup_label(const std::string& label);

}  // namespace tsrdesk::shell
