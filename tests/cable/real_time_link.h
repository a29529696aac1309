// Paces a machine to the wall clock and keeps its socket cable pumped: what the desk's live
// loop does, for tests and benchmarks of two machines in real time.
#pragma once

#include <poll.h>

#include <chrono>

#include "cable/socket_cable.h"
#include "platform/machine.h"

namespace tsrdesk::cable::testing {

class RealTimeLink : public platform::HostLink {
  public:
    using Clock = std::chrono::steady_clock;
    // Virtual time may run this far ahead of the wall clock before the machine is held.
    static constexpr Clock::duration kMaxLead = std::chrono::milliseconds(2);
    // Further behind than this, the machine loses the time, as a PC that froze would: caught
    // up at full speed, its waits would end in less wall time than they stand for.
    static constexpr Clock::duration kMaxLag = std::chrono::milliseconds(20);
    // How often the cable is looked at while the machine runs without being held.
    static constexpr Clock::duration kPumpEvery = std::chrono::microseconds(100);
    // A held machine goes on once this much of its lead is free again. Small, since the
    // protocol answers every line change: a machine that waits for its peer uses up its lead
    // polling, and its work after each change then goes at the wall clock's pace in steps of
    // this size.
    static constexpr Clock::duration kStep = std::chrono::microseconds(10);

    RealTimeLink(platform::Machine& machine, SocketCable& cable)
        : machine_(machine),
          cable_(cable),
          wall_origin_(Clock::now()),
          virtual_origin_(machine.now()),
          last_pump_(wall_origin_) {
        machine_.set_host(this);
    }
    ~RealTimeLink() override { machine_.set_host(nullptr); }
    RealTimeLink(const RealTimeLink&) = delete;
    RealTimeLink& operator=(const RealTimeLink&) = delete;

    void pace(platform::PitClocks now) override {
        const auto due = [&] {
            return wall_origin_ +
                   std::chrono::duration_cast<Clock::duration>(now - virtual_origin_);
        };
        Clock::time_point wall = Clock::now();
        if (wall - due() > kMaxLag) wall_origin_ += wall - due() - kMaxLag;
        if (due() - wall <= kMaxLead) {
            if (wall - last_pump_ >= kPumpEvery) pump(wall);
            return;
        }
        // Ahead: held until a step of the lead is free, or until the peer's lines change.
        while (due() - wall > kMaxLead - kStep) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                due() - wall - (kMaxLead - kStep));
            const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                                   static_cast<long>(wait.count() % 1'000'000'000)};
            pollfd ready{cable_.fd(), POLLIN, 0};
            if (::ppoll(&ready, 1, &timeout, nullptr) > 0 && pump(Clock::now())) return;
            wall = Clock::now();
        }
    }
    bool await_input(platform::Machine&) override { return false; }

  private:
    bool pump(Clock::time_point wall) {
        last_pump_ = wall;
        return cable_.pump();
    }

    platform::Machine& machine_;
    SocketCable& cable_;
    Clock::time_point wall_origin_;
    platform::PitClocks virtual_origin_;
    Clock::time_point last_pump_;
};

}  // namespace tsrdesk::cable::testing
