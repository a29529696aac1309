// Work that the desk does from its timer hook while a screen waits for the person: work once a
// second, work at every tick, and the view in front redrawn when what it shows has changed. A
// screen holds a guard (EverySecond, EveryTick, LiveView) for as long as its work should run;
// the desk's timer hook calls run_tick_work, run_second_work and refresh_live_view, after the
// tick's end-of-interrupt, with interrupts enabled, and never while the alarm popup shows.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tsrdesk::shell {

class EverySecond;
class EveryTick;
class LiveView;

// What a view shows depends on: the book's changes and the clock's minute.
struct ViewStamp {
    std::uint64_t book_version = 0;
    int minute = 0;
    friend bool operator==(const ViewStamp&, const ViewStamp&) = default;
};

class TimerWork {
  public:
    // `dialogs_standing`: how many dialogs stand over the desk now. `stamp`: the ViewStamp now.
    TimerWork(std::function<int()> dialogs_standing, std::function<ViewStamp()> stamp)
        : dialogs_standing_(std::move(dialogs_standing)), stamp_(std::move(stamp)) {}
    TimerWork(const TimerWork&) = delete;
    TimerWork& operator=(const TimerWork&) = delete;

    // Each EveryTick opened with as many dialogs standing as now.
    void run_tick_work();
    // Each EverySecond.
    void run_second_work();
    // The newest LiveView, when its stamp is no longer the one now and no dialog stands over it.
    void refresh_live_view();

  private:
    friend class EverySecond;
    friend class EveryTick;
    friend class LiveView;

    std::function<int()> dialogs_standing_;
    std::function<ViewStamp()> stamp_;
    std::vector<EveryTick*> tick_work_;
    std::vector<std::pair<int, std::function<void()>>> second_work_;
    int next_second_work_ = 0;
    std::vector<LiveView*> live_views_;
};

// While it lives, `work` runs once a second.
class EverySecond {
  public:
    EverySecond(TimerWork& timers, std::function<void()> work);
    ~EverySecond();
    EverySecond(const EverySecond&) = delete;
    EverySecond& operator=(const EverySecond&) = delete;

  private:
    TimerWork* timers_;
    int id_;
};

// While it lives, `work` runs at every tick, except while a dialog opened after it stands over
// the screen. So it may write to video memory while a service call that takes a while (a
// transfer's block) runs.
class EveryTick {
  public:
    EveryTick(TimerWork& timers, std::function<void()> work);
    ~EveryTick();
    EveryTick(const EveryTick&) = delete;
    EveryTick& operator=(const EveryTick&) = delete;

  private:
    friend class TimerWork;
    TimerWork* timers_;
    std::function<void()> work_;
    int standing_;
};

// While it lives, the view is redrawn with `redraw` when the book has changed or the minute
// has, unless a dialog stands over it. `redraw` writes only to video memory.
class LiveView {
  public:
    LiveView(TimerWork& timers, std::function<void()> redraw);
    ~LiveView();
    LiveView(const LiveView&) = delete;
    LiveView& operator=(const LiveView&) = delete;

  private:
    friend class TimerWork;
    TimerWork* timers_;
    std::function<void()> redraw_;
    ViewStamp shown_;
};

}  // namespace tsrdesk::shell
