// Two fibers taking turns by virtual time: a side runs until its machine gets ahead of the
// other's, then the other runs.
#include "platform/shared_timeline.h"

#include <string>

namespace tsrdesk::platform {

namespace {

std::string side_name(int side) {
    return side == 0 ? "the first side" : "the second side";
}

}  // namespace

SharedTimeline::~SharedTimeline() {
    detach_all();
}

void SharedTimeline::attach(int side, Machine& machine) {
    Side& s = sides_[side];
    if (s.machine == &machine) return;
    if (s.machine)
        throw MachineFault(side_name(side) +
                           " of the shared timeline drives a machine already; a side drives one");
    if (sides_[1 - side].machine == &machine)
        throw MachineFault("this machine is driven by " + side_name(1 - side) +
                           " of the shared timeline; a side drives only its own machine");
    if (machine.time_gate())
        throw MachineFault("this machine is on another shared timeline already");
    s.machine = &machine;
    s.now = machine.now();
    machine.set_time_gate(&gates_[side]);
    // Taken up part-way through the work: wait here if this machine is ahead.
    if (running_ == side) reached(side, s.now);
}

void SharedTimeline::reached(int side, PitClocks now) {
    if (running_ != side)
        throw MachineFault(
            "the machine of " + side_name(side) + " was run by " +
            (running_ < 0 ? std::string("code outside the shared timeline") : side_name(running_)) +
            "; each side drives only its own machine");
    sides_[side].now = now;
    while (!may_run(side))
        sides_[side].fiber->suspend();
}

// Behind the other side, or level with it and first (side 0 goes first on a tie, so every run
// takes the same turns).
bool SharedTimeline::may_run(int side) const {
    const Side& me = sides_[side];
    const Side& other = sides_[1 - side];
    if (other.finished) return true;
    if (!other.machine) return false;  // it has yet to take up its machine
    return me.now < other.now || (me.now == other.now && side == 0);
}

int SharedTimeline::next_to_run() const {
    if (sides_[0].finished) return 1;
    if (sides_[1].finished) return 0;
    if (!sides_[0].machine) return 0;
    if (!sides_[1].machine) return 1;
    return sides_[1].now < sides_[0].now ? 1 : 0;
}

void SharedTimeline::side_body(int side, const std::function<void()>& work) {
    Side& me = sides_[side];
    const Side& other = sides_[1 - side];
    try {
        work();
    } catch (...) {
        me.error = std::current_exception();
    }
    me.work_ended = true;
    // Time goes on here until the other side's work has ended, so it never waits for this one.
    try {
        while (me.machine && !other.work_ended)
            me.machine->idle(kTickLength);
    } catch (...) {
        if (!me.error) me.error = std::current_exception();
    }
    me.finished = true;
}

void SharedTimeline::run(const std::function<void()>& work0, const std::function<void()>& work1) {
    sides_[0].fiber = std::make_unique<Fiber>([this, &work0] { side_body(0, work0); });
    sides_[1].fiber = std::make_unique<Fiber>([this, &work1] { side_body(1, work1); });
    while (!sides_[0].finished || !sides_[1].finished) {
        const int side = next_to_run();
        running_ = side;
        sides_[side].fiber->resume();
    }
    running_ = -1;
    detach_all();
}

void SharedTimeline::detach_all() {
    for (Side& s : sides_) {
        if (s.machine && s.machine->time_gate() == &gates_[&s - sides_.data()])
            s.machine->set_time_gate(nullptr);
    }
}

void run_together(Machine& a, const std::function<void()>& work_a, Machine& b,
                  const std::function<void()>& work_b) {
    SharedTimeline timeline;
    timeline.attach(0, a);
    timeline.attach(1, b);
    timeline.run(work_a, work_b);
    for (const int side : {0, 1})
        if (timeline.error(side)) std::rethrow_exception(timeline.error(side));
}

}  // namespace tsrdesk::platform
