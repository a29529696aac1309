// The book's watch and the host clock's, on the live terminal's wakeups.
#include "apps/desk_wakeups.h"

#include "desk/book/book_error.h"
#include "desk/book/book_path.h"

namespace tsrdesk::app {

namespace {

// The book's file as the desk will find it; none when there is no place for it, which the
// desk says itself.
std::optional<std::filesystem::path> book_to_watch(const std::filesystem::path& given) {
    if (!given.empty()) return given;
    try {
        return book::default_book_path();
    } catch (const book::BookError&) {
        return std::nullopt;
    }
}

}  // namespace

DeskWakeups::DeskWakeups(terminal::LiveTerminal& terminal, const platform::Machine& machine,
                         shell::ShellOptions& options, std::chrono::seconds clock_shift)
    : terminal_(terminal), machine_(machine), clock_(clock_shift) {
    if (const auto book = book_to_watch(options.book_file)) {
        book_.emplace(*book);
        if (book_->fd() >= 0)
            terminal_.add_wakeup(book_->fd(), [this] { return book_->take_news(); });
        options.book_may_have_changed = [this] { return book_->changed(); };
    }
    if (clock_.fd() >= 0)
        terminal_.add_wakeup(clock_.fd(), [this] {
            clock_.take();
            clock_moved_ = true;
            return true;
        });
    options.host_clock_may_have_parted = [this] { return clocks_may_have_parted(); };
}

bool DeskWakeups::clocks_may_have_parted() {
    const std::uint64_t lost = terminal_.counts().times_lost;
    const platform::PitClocks now = machine_.now();
    if (!clock_moved_ && lost == times_lost_seen_ && now < next_comparison_) return false;
    clock_moved_ = false;
    times_lost_seen_ = lost;
    next_comparison_ = now + platform::to_pit_clocks(kCompareAnyway);
    return true;
}

DeskWakeups::~DeskWakeups() {
    if (book_ && book_->fd() >= 0) terminal_.remove_wakeup(book_->fd());
    if (clock_.fd() >= 0) terminal_.remove_wakeup(clock_.fd());
}

}  // namespace tsrdesk::app
