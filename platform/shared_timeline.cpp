// Lockstep of two machines in virtual time, one thread each, one running at a time.
#include "platform/shared_timeline.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace tsrdesk::platform {

namespace {

class Lockstep {
  public:
    Lockstep(PitClocks a, PitClocks b) : now_{a, b} {}

    // Side `me` has reached `t`: it may go on once it is not ahead of the other side (on a tie
    // side 0 goes first), or once the other side is done.
    void reached(int me, PitClocks t) {
        std::unique_lock lock(mutex_);
        now_[me] = t;
        changed_.notify_all();
        auto last_progress = std::chrono::steady_clock::now();
        PitClocks other_seen = now_[1 - me];
        while (!failed_ && !done_[1 - me] && !may_run(me)) {
            changed_.wait_for(lock, std::chrono::milliseconds(100));
            if (now_[1 - me] != other_seen) {
                other_seen = now_[1 - me];
                last_progress = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last_progress >
                       std::chrono::seconds(20)) {
                failed_ = true;
                changed_.notify_all();
            }
        }
        if (failed_)
            throw MachineFault(
                "the other machine on the shared timeline stopped advancing at virtual time " +
                describe_time(now_[1 - me]));
    }

    // The side's work has ended; it keeps time moving until the other side's has too.
    void work_ended(int me) {
        std::lock_guard lock(mutex_);
        work_ended_[me] = true;
        changed_.notify_all();
    }
    [[nodiscard]] bool other_work_ended(int me) {
        std::lock_guard lock(mutex_);
        return work_ended_[1 - me] || done_[1 - me] || failed_;
    }
    // The side no longer advances at all.
    void finish(int me) {
        std::lock_guard lock(mutex_);
        done_[me] = true;
        changed_.notify_all();
    }

  private:
    [[nodiscard]] bool may_run(int me) const {
        return now_[me] < now_[1 - me] || (now_[me] == now_[1 - me] && me == 0);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    PitClocks now_[2];
    bool work_ended_[2] = {false, false};
    bool done_[2] = {false, false};
    bool failed_ = false;
};

class Gate : public TimeGate {
  public:
    Gate(Lockstep& lockstep, int side) : lockstep_(lockstep), side_(side) {}
    void reached(PitClocks now) override { lockstep_.reached(side_, now); }

  private:
    Lockstep& lockstep_;
    int side_;
};

}  // namespace

void run_together(Machine& a, const std::function<void()>& work_a, Machine& b,
                  const std::function<void()>& work_b) {
    Lockstep lockstep(a.now(), b.now());
    Gate gate_a(lockstep, 0), gate_b(lockstep, 1);
    Machine* machines[2] = {&a, &b};
    const std::function<void()>* works[2] = {&work_a, &work_b};
    std::exception_ptr errors[2];
    const auto side = [&](int i) {
        Machine& m = *machines[i];
        try {
            lockstep.reached(i, m.now());
            (*works[i])();
        } catch (...) {
            errors[i] = std::current_exception();
        }
        lockstep.work_ended(i);
        // Time goes on here until the other side's work has ended, so it never waits for this
        // one.
        try {
            while (!lockstep.other_work_ended(i))
                m.idle(kTickLength);
        } catch (...) {
            if (!errors[i]) errors[i] = std::current_exception();
        }
        lockstep.finish(i);
    };
    a.set_time_gate(&gate_a);
    b.set_time_gate(&gate_b);
    std::thread second(side, 1);
    side(0);
    second.join();
    a.set_time_gate(nullptr);
    b.set_time_gate(nullptr);
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace tsrdesk::platform
