// The guards of the timer's work, and running it.
#include "desk/shell/timer/timer_work.h"

#include <algorithm>

namespace tsrdesk::shell {

void TimerWork::run_tick_work() {
    if (tick_work_.empty()) return;
    const int standing = dialogs_standing_();
    // A copy: work may end an EveryTick.
    const auto works = tick_work_;
    for (EveryTick* work : works)
        if (work->standing_ == standing) work->work_();
}

void TimerWork::run_second_work() {
    // A copy: work may end an EverySecond of its own.
    const auto works = second_work_;
    for (const auto& [id, work] : works)
        work();
}

void TimerWork::refresh_live_view() {
    if (live_views_.empty() || dialogs_standing_() > 0) return;
    LiveView& view = *live_views_.back();
    const ViewStamp now = stamp_();
    if (view.shown_ == now) return;
    view.shown_ = now;
    view.redraw_();
}

EverySecond::EverySecond(TimerWork& timers, std::function<void()> work)
    : timers_(&timers), id_(timers.next_second_work_++) {
    timers.second_work_.emplace_back(id_, std::move(work));
}

EverySecond::~EverySecond() {
    std::erase_if(timers_->second_work_, [this](const auto& w) { return w.first == id_; });
}

EveryTick::EveryTick(TimerWork& timers, std::function<void()> work)
    : timers_(&timers), work_(std::move(work)), standing_(timers.dialogs_standing_()) {
    timers.tick_work_.push_back(this);
}

EveryTick::~EveryTick() {
    std::erase(timers_->tick_work_, this);
}

LiveView::LiveView(TimerWork& timers, std::function<void()> redraw)
    : timers_(&timers), redraw_(std::move(redraw)), shown_(timers.stamp_()) {
    timers.live_views_.push_back(this);
}

LiveView::~LiveView() {
    std::erase(timers_->live_views_, this);
}

}  // namespace tsrdesk::shell
