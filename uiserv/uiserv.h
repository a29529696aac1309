// uiserv, the resident program behind interrupt 60h.
#pragma once

#include <string>
#include <vector>

#include "platform/program.h"

namespace tsrdesk::uiserv {

class UiServ : public platform::Program {
  public:
    [[nodiscard]] std::string name() const override { return "UISERV"; }
    // UiData (all zero), the version text, the two frame sets, the dispatch table and the
    // handler signature before the INT 60h entry.
    [[nodiscard]] std::vector<std::uint8_t> image() const override;
    // Installation: vector 60h, editorFlags = 0, stay resident.
    void start(platform::Machine& machine, platform::Registers& regs) override;
};

}  // namespace tsrdesk::uiserv
