// Keeping the book, its file and the alarm queue in step.
#include "desk/shell/appointments/book_keeper.h"

#include "common/alarm_list_layout.h"
#include "desk/book/appointment.h"
#include "desk/book/book_error.h"
#include "desk/book/book_sync.h"
#include "desk/book/history.h"
#include "desk/book/text_rules.h"
#include "desk/shell/appointments/book_clock.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/calls/sysserv_calls.h"

namespace tsrdesk::shell {

namespace {

namespace layout_of = common::alarm_list;

}  // namespace

std::string popup_label(const std::string& label) {
    const std::string spaced = label + ' ';
    if (label.ends_with(' ') || book::text_refusal(spaced, book::kMaxLabelChars, "the label"))
        return label;
    return spaced;
}

BookKeeper::BookKeeper(const Caller& caller, const std::filesystem::path& file,
                       const std::string& label, bool read_only)
    : caller_(&caller), file_(file), read_only_(read_only) {
    synchronize();
    // A desk that may not write shows the book without ringing it: it could not save where
    // the popup moves an appointment to.
    if (read_only_) return;
    // The book's calls run on a stack of their own: they may be made from the timer hook,
    // while a dialog's frames stand on the desk's stack.
    Registers on_own_stack = caller.registers();
    on_own_stack.ss = caller.segment();
    on_own_stack.sp = layout::kBookStackTop;
    on_own_stack.set_flag(platform::Flag::Interrupt, true);
    alarms_ = std::make_unique<book::AlarmList>(caller.machine(), on_own_stack, popup_label(label));
    system_data_ = system_data_segment(caller);
    try {
        bell_.emplace(file, "a desk");
    } catch (const book::BookError&) {
        // A folder that cannot hold the bell cannot hold the book's saves either: problem()
        // tells of those as they fail.
    }
    take_bell();
    synchronize();
}

void BookKeeper::take_bell() {
    if (!bell_ || bell_->held()) return;
    if (!bell_->try_take()) {
        const std::string holder = bell_->read().holder;
        bell_note_ = "The alarms of this book are rung by " +
                     (holder.empty() ? std::string("another program") : holder) +
                     " now; this desk takes over once it has ended.";
        return;
    }
    if (const auto from = bell_->read().owed_from) alarms_->owe_from(*from);
    bell_note_.reset();
}

std::vector<std::uint8_t> BookKeeper::queue_fingerprint() const {
    if (!alarms_) return {};
    const platform::Memory& memory = caller_->memory();
    const std::uint16_t block = alarms_->segment();
    const std::uint8_t count = memory.read8(FarPtr{block, layout_of::alarmCount.offset});
    std::vector<std::uint8_t> bytes{count};
    const auto order = memory.read_bytes(FarPtr{block, layout_of::kAlarmOrder}, 2u * count);
    bytes.insert(bytes.end(), order.begin(), order.end());
    if (count > 0) {
        const std::uint16_t first = memory.read16(FarPtr{block, layout_of::kAlarmOrder});
        const auto stamp = memory.read_bytes(FarPtr{block, first}, layout_of::kRepeat);
        bytes.insert(bytes.end(), stamp.begin(), stamp.end());
    }
    return bytes;
}

void BookKeeper::synchronize() {
    if (!alarms_ || stands_by()) {
        try {
            book_ = file_.load();
            problem_.reset();
        } catch (const book::BookError& e) {
            problem_ = e.what();
        }
    } else {
        try {
            const book::SyncResult result = book::synchronize(*alarms_, file_, book_);
            for (const book::QueueChange& c : result.changes)
                if (c.kind == book::QueueChange::Kind::Ended) notice_ = book::ended_notice(c);
            // What has lain in the past as long as the book keeps it goes, as a change of its
            // own on the file as it is now.
            const book::Moment now = clock_minute(*caller_);
            if (book::has_purgeable(book_, now)) {
                book_ = file_.update([now](book::Book& b) { book::purge_past(b, now); });
            }
            problem_.reset();
        } catch (const book::BookError& e) {
            problem_ = e.what();
        }
        if (const auto owed = alarms_->owed_from(); owed && bell_) bell_->write(*owed);
    }
    fingerprint_ = queue_fingerprint();
    ++version_;
}

void BookKeeper::keep_in_step() {
    if (held_ > 0 || closed_) return;
    if (stands_by()) {
        take_bell();
        // Standing by, the desk only follows the file; it publishes nothing to be due.
        if (stands_by()) {
            if (file_.changed_on_disk()) synchronize();
            return;
        }
    }
    // The queue is written anew each minute, and after a popup that held it: so what waited
    // (an appointment of the same minute as one that rang, one of the next century before
    // midnight, the minutes a step of the clock passed over) comes into it.
    const bool publish_due = alarms_ && alarms_->publish_due();
    const auto file_changed = [this] {
        return (!may_have_changed_ || may_have_changed_()) && file_.changed_on_disk();
    };
    if (!publish_due && queue_fingerprint() == fingerprint_ && !file_changed()) return;
    synchronize();
}

std::optional<std::string> BookKeeper::change(const Change& change) {
    if (read_only_)
        return "This desk was started not to write the book " + file_.path().string() + ".";
    try {
        book_ = file_.update(change);
        notice_.reset();
    } catch (const book::BookConflict& e) {
        synchronize();
        return std::string(e.what());
    } catch (const book::BookError& e) {
        return std::string(e.what());
    } catch (const std::invalid_argument& e) {
        return std::string(e.what());
    }
    synchronize();
    return std::nullopt;
}

std::optional<std::string> BookKeeper::add(const book::Appointment& a) {
    return change([&](book::Book& b) { b.add(a); });
}

std::optional<std::string> BookKeeper::replace(const book::Appointment& old,
                                               const book::Appointment& now) {
    return change([&](book::Book& b) {
        if (!b.replace(old, now))
            throw book::BookConflict(file_.path().string() +
                                     ": the appointment was changed meanwhile (its alarm rang, "
                                     "or another program saved it); it is shown as it is now");
    });
}

std::optional<std::string> BookKeeper::remove(const book::Appointment& a) {
    return change([&](book::Book& b) {
        if (!b.remove(a))
            throw book::BookConflict(file_.path().string() +
                                     ": the appointment was changed or deleted meanwhile; it is "
                                     "shown as it is now");
    });
}

void BookKeeper::close() {
    if (closed_) return;
    if (alarms_) synchronize();
    withdraw();
    if (alarms_) reset_clock_alarm(*caller_);
}

void BookKeeper::withdraw() noexcept {
    closed_ = true;
    bell_.reset();  // another program may ring the book from now on
    if (alarms_ && system_data_ != 0)
        caller_->memory().write16(FarPtr{system_data_, layout_of::alarmListSegment.offset}, 0);
}

}  // namespace tsrdesk::shell
