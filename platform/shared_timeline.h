// Two machines on one virtual timeline, for work that needs both at once (a transfer over a
// cable between them). Each side's work runs in a fiber of its own on the calling thread, and
// the side whose machine is behind in virtual time is the one that runs, so the two advance
// together, one at a time, and a run gives the same result every time.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>

#include "platform/fiber.h"
#include "platform/machine.h"

namespace tsrdesk::platform {

class SharedTimeline {
  public:
    SharedTimeline() = default;
    ~SharedTimeline();
    SharedTimeline(const SharedTimeline&) = delete;
    SharedTimeline& operator=(const SharedTimeline&) = delete;

    // Side 0 or 1 drives `machine`: from now until run() returns, the machine waits whenever it
    // is ahead of the other side's. Called before run(), or by the side's own work when it
    // first takes up its machine (a side that has none yet runs before the other goes on).
    // Throws MachineFault when the side has a machine already or the machine is taken.
    void attach(int side, Machine& machine);
    [[nodiscard]] Machine* machine(int side) const { return sides_[side].machine; }
    // The side whose work runs now, or -1 outside its works.
    [[nodiscard]] int running_side() const { return running_; }

    // Runs both works to their ends. A side whose work ends first idles its machine on until
    // the other's work has ended, so the other never waits for it. An exception that leaves a
    // work ends that side's work and is kept for error(side); run() itself does not throw it.
    void run(const std::function<void()>& work0, const std::function<void()>& work1);
    [[nodiscard]] std::exception_ptr error(int side) const { return sides_[side].error; }

  private:
    class Gate : public TimeGate {
      public:
        Gate(SharedTimeline& timeline, int side) : timeline_(timeline), side_(side) {}
        void reached(PitClocks now) override { timeline_.reached(side_, now); }

      private:
        SharedTimeline& timeline_;
        int side_;
    };
    struct Side {
        Machine* machine = nullptr;
        PitClocks now{0};
        bool work_ended = false;
        bool finished = false;
        std::exception_ptr error;
        std::unique_ptr<Fiber> fiber;
    };

    void reached(int side, PitClocks now);
    [[nodiscard]] bool may_run(int side) const;
    [[nodiscard]] int next_to_run() const;
    void side_body(int side, const std::function<void()>& work);
    void detach_all();

    std::array<Side, 2> sides_;
    std::array<Gate, 2> gates_{Gate{*this, 0}, Gate{*this, 1}};
    int running_ = -1;
};

// Runs `work_a` on machine `a` and `work_b` on machine `b` together and returns when both are
// done; an exception from either work is thrown here once both have stopped (side a's first).
// A work must drive only its own machine: running the other's is a MachineFault.
void run_together(Machine& a, const std::function<void()>& work_a, Machine& b,
                  const std::function<void()>& work_b);

}  // namespace tsrdesk::platform
