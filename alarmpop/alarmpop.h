// alarmpop, the resident program behind the clock-alarm interrupt 4Ah.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/machine_fault.h"
#include "platform/program.h"

namespace tsrdesk::alarmpop {

class AlarmPop : public platform::Program {
  public:
    [[nodiscard]] std::string name() const override { return "ALARMPOP"; }
    [[nodiscard]] std::vector<std::uint8_t> image() const override;
    // Installation: vector 4Ah, stay resident.
    void start(platform::Machine& machine, platform::Registers& regs) override;

  private:
    // The stack segment, stack pointer and activation record of a popup's first activation.
    struct ResumePoint {
        std::uint16_t stackSegment, stackPointer, record;
        friend bool operator==(const ResumePoint&, const ResumePoint&) = default;
    };
    // Thrown by an activation that replaces the active popup; caught by the activation that
    // started it, which goes on with the replacement.
    struct Replacement : platform::NonLocalExit {
        explicit Replacement(const ResumePoint& t) : target(t) {}
        ResumePoint target;
    };

    void handle(platform::Machine& m, platform::Registers& r);
    void runPopup(platform::Machine& m, const platform::Registers& regs, std::uint16_t block,
                  const ResumePoint& me);

    // The activations that started the popups now active, innermost last.
    std::vector<ResumePoint> active_;
};

}  // namespace tsrdesk::alarmpop
