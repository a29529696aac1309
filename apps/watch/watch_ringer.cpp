// The watch's headless PC, rung from the book at each wake.
#include "apps/watch/watch_ringer.h"

#include "apps/desk_machine.h"
#include "common/alarm_list_layout.h"
#include "desk/book/book_error.h"
#include "desk/book/book_sync.h"
#include "desk/book/occurrence.h"
#include "platform/bcd.h"

namespace tsrdesk::app {

namespace {

using namespace std::chrono;
using book::Moment;
using platform::Registers;
namespace layout_of = common::alarm_list;

// The popup's title: the label, then its count.
constexpr const char* kLabel = "tsrdesk watch ";
// A popup rings one appointment, and the queue brings the next of the same minute once it
// has: a minute with more appointments than this rings the rest at the next wake.
constexpr int kMostRounds = 1000;

Moment minute_of(const platform::CalendarTime& t) {
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                              day{static_cast<unsigned>(t.day)}};
    return Moment{local_days{date}} + hours{t.hour} + minutes{t.minute};
}

}  // namespace

WatchRinger::WatchRinger(const std::filesystem::path& book, const platform::CalendarTime& now)
    : machine_(boot_desk_machine(now)),
      caller_(machine_->caller_registers()),
      file_(book),
      book_(file_.load()),
      bell_(book, "tsrdesk watch"),
      last_wake_(minute_of(now)) {
    if (const auto why = file_.save_refusal())
        throw book::BookError(*why +
                              ": the watch saves each alarm that rang, or it would ring "
                              "again");
    alarms_ = std::make_unique<book::AlarmList>(*machine_, caller_, kLabel);
    // Nobody hears this PC: with its sounds off, a popup waits for one Esc.
    Registers sounds = caller_;
    sounds.ax = 0x1801;
    sounds.set_dl(0);
    machine_->interrupt(0x61, sounds);
    answer_popups();
}

WatchRinger::~WatchRinger() = default;

bool WatchRinger::popup_showing() const {
    return machine_->memory().read8(
               platform::FarPtr{alarms_->segment(), layout_of::popupDepth.offset}) != 0;
}

// A hook on INT 16h that gives the popup its Esc when it reads a key; every other call, and
// the popup's tests for a waiting key, go on to the BIOS.
void WatchRinger::answer_popups() {
    const platform::FarPtr bios = machine_->vector(0x16);
    const platform::FarPtr hook = machine_->add_host_routine(
        [this, bios](platform::Machine& m, Registers& r) {
            const std::uint8_t function = r.ah();
            if ((function == 0x00 || function == 0x10) && popup_showing()) {
                r.ax = 0x011B;
                return;
            }
            m.chain(bios, r);
            // The BIOS reports a key test in the zero flag; this routine's IRET hands it on.
            m.set_returned_flag(r, platform::Flag::Zero, r.flag(platform::Flag::Zero));
        },
        platform::ReturnForm::iret());
    machine_->set_vector(0x16, hook);
}

// As a program that sets the clock does: the real-time clock's date and time through the BIOS.
void WatchRinger::set_pc_clock(const platform::CalendarTime& now) {
    using platform::to_bcd;
    Registers date = caller_;
    date.ax = 0x0500;
    date.cx = Registers::word(to_bcd(now.year / 100), to_bcd(now.year % 100));
    date.dx = Registers::word(to_bcd(now.month), to_bcd(now.day));
    machine_->interrupt(0x1A, date);
    Registers time = caller_;
    time.ax = 0x0300;
    time.cx = Registers::word(to_bcd(now.hour), to_bcd(now.minute));
    time.dx = Registers::word(to_bcd(now.second), 0);
    machine_->interrupt(0x1A, time);
}

std::string WatchRinger::holder() const {
    const std::string who = bell_.read().holder;
    return who.empty() ? "another program" : who;
}

WatchRinger::Wake WatchRinger::wake(const platform::CalendarTime& now) {
    Wake wake;
    set_pc_clock(now);
    last_wake_ = minute_of(now);
    if (!bell_.held() && bell_.try_take()) {
        wake.took_bell = true;
        if (const auto from = bell_.read().owed_from) alarms_->owe_from(*from);
    }
    if (!bell_.held()) {
        try {
            if (file_.changed_on_disk()) book_ = file_.load();
        } catch (const book::BookError& e) {
            wake.problem = e.what();
        }
        return wake;
    }
    ring_rounds(wake);
    if (const auto from = alarms_->owed_from()) bell_.write(*from);
    return wake;
}

void WatchRinger::stop(const platform::CalendarTime& now) {
    if (!bell_.held()) return;
    // Nothing came due between the last wake and `now`, or the watch would have woken for it.
    Moment from = std::max(minute_of(now), last_wake_);
    if (const auto owed = alarms_->owed_from())
        from = *owed < last_wake_ ? std::min(from, *owed) : std::max(from, *owed);
    if (const auto queued = alarms_->queued(); !queued.empty())
        from = std::min(from, queued.front().when);
    bell_.write(from);
}

void WatchRinger::ring_rounds(Wake& wake) {
    for (int round = 0; round < kMostRounds; ++round) {
        book::SyncResult result;
        try {
            book::synchronize(*alarms_, file_, book_, result);
        } catch (const book::BookError& e) {
            wake.problem = e.what();
            // The book as it last read, with what rang since: the queue rings it all the same,
            // as the desk's PC rings the queue it holds.
            alarms_->publish(book_);
        }
        for (const book::QueueChange& c : result.changes) {
            const Moment alarm = book::alarm_of(c.before, c.when).value_or(c.when);
            Rang rang{c.before, c.when, alarm, last_wake_, c.kind, {}};
            if (c.kind == book::QueueChange::Kind::Ended) rang.notice = book::ended_notice(c);
            wake.rang.push_back(std::move(rang));
        }
        // The popup that the last publish raised is collected by the next round, and what was
        // owed behind it (another of its minute) comes into the queue then.
        if (!alarms_->publish_due()) return;
    }
}

std::optional<Moment> WatchRinger::next_alarm() const {
    // The alarms from the minute after the last wake on, as the queue rings them.
    const auto owed = book::owed_occurrences(book_, last_wake_ + minutes{1}, last_wake_, 1);
    if (owed.empty()) return std::nullopt;
    return owed.front().alarm;
}

}  // namespace tsrdesk::app
