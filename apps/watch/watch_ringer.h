// The watch's PC: sysserv, uiserv and alarmpop resident and the book's queue written as the
// desk writes it (book::AlarmList), so that the watch rings what the desk would ring when the
// desk would ring it: the appointments of one minute one after the other, the year 2000 from
// 1999, the last occurrence of the book's years once, what a step of the clock passed over.
//
// The PC does not run between wakes. At each, its clock is set to the host's, the queue is
// written anew, and due entries pop up at once; each popup is answered with Esc as it waits,
// and what it did (an appointment moved on or dropped) is saved to the book. The watch rings
// only while it holds the book's bell (book::Bell), which a desk on the same book takes too.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/book/alarm_list.h"
#include "desk/book/bell.h"
#include "desk/book/book.h"
#include "desk/book/book_file.h"
#include "desk/book/queue_change.h"
#include "platform/calendar_time.h"
#include "platform/machine.h"

namespace tsrdesk::app {

class WatchRinger {
  public:
    // Boots the PC with its clock at `now` and reads the book. Throws BookError when the book
    // cannot be read, when it could not be saved (what rang would ring again) or when its bell
    // cannot be opened.
    WatchRinger(const std::filesystem::path& book, const platform::CalendarTime& now);
    ~WatchRinger();
    WatchRinger(const WatchRinger&) = delete;
    WatchRinger& operator=(const WatchRinger&) = delete;

    // An alarm that rang.
    struct Rang {
        book::Appointment appointment;  // as the book held it when it rang
        book::Moment when;              // the occurrence's start
        book::Moment alarm;             // when it was to ring: its reminder ahead of `when`
        book::Moment at;                // the minute it rang in: later for one that came late
        book::QueueChange::Kind kind;
        std::string notice;  // for an Ended one: it rings no more, and why
    };
    struct Wake {
        std::vector<Rang> rang;
        bool took_bell = false;              // this wake took the bell over
        std::optional<std::string> problem;  // why the book cannot be read or saved now
    };
    // The host's clock reads `now`: the PC's is set to it, and what is due rings.
    Wake wake(const platform::CalendarTime& now);

    // The watch ends at `now`: the bell's record says that the alarms are owed from there on
    // (or from the first one that has not rung), for whoever rings the book next.
    void stop(const platform::CalendarTime& now);

    // Whether this watch holds the book's bell.
    [[nodiscard]] bool rings() const { return bell_.held(); }
    // Who rings the book while this watch stands by ("a desk (pid 4711)").
    [[nodiscard]] std::string holder() const;
    // The local moment of the next alarm of the book after the last wake (a reminder's ahead
    // of its start; none for an all-day appointment without one); none when the book has none
    // to come.
    [[nodiscard]] std::optional<book::Moment> next_alarm() const;
    [[nodiscard]] const book::Book& book() const { return book_; }
    [[nodiscard]] const std::filesystem::path& book_path() const { return file_.path(); }
    [[nodiscard]] const std::filesystem::path& bell_path() const { return bell_.path(); }

  private:
    void set_pc_clock(const platform::CalendarTime& now);
    [[nodiscard]] bool popup_showing() const;
    void answer_popups();
    void ring_rounds(Wake& wake);

    std::unique_ptr<platform::Machine> machine_;
    platform::Registers caller_;
    book::BookFile file_;
    book::Book book_;
    book::Bell bell_;
    std::unique_ptr<book::AlarmList> alarms_;
    book::Moment last_wake_{};
};

}  // namespace tsrdesk::app
