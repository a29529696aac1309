// sysserv, the resident program behind interrupt 61h.
#pragma once

#include <string>
#include <vector>

#include "platform/program.h"

namespace tsrdesk::sysserv {

class SysServ : public platform::Program {
  public:
    [[nodiscard]] std::string name() const override { return "SYSSERV"; }
    // Code entry points, the SettingsBlock with its initial values, the language tables, the
    // version text, the dispatch table and the handler signature.
    [[nodiscard]] std::vector<std::uint8_t> image() const override;
    // Installation: vector 61h, status variables, the SystemDataBlock, the timer hook, and
    // stay resident up to the end of the SystemDataBlock.
    void start(platform::Machine& machine, platform::Registers& regs) override;
};

}  // namespace tsrdesk::sysserv
