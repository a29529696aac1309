// The program mix of `make bench` on a bare 286: the .COM image loaded at 1000:0100 under a
// program segment prefix whose command tail gives the number of passes, INT 21h leading to a
// HLT that ends the run.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tsrdesk::bench {

class MixMachine {
  public:
    explicit MixMachine(const std::string& image_path)
        : machine_(platform::MachineProfile::at(), platform::Boot::Bare) {
        std::ifstream in(image_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the program mix at " + image_path);
        image_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        machine_.memory().write8(kExit, 0xF4);  // HLT
        machine_.set_vector(0x21, kExit);
    }

    // Registers ready to run `passes` passes of the mix from its entry.
    platform::Registers prepare(unsigned passes) {
        platform::Memory& mem = machine_.memory();
        mem.write_bytes(platform::FarPtr{kSegment, 0x100}, image_);
        const std::string tail = " " + std::to_string(passes) + "\r";
        mem.write8(platform::FarPtr{kSegment, 0x80}, static_cast<std::uint8_t>(tail.size() - 1));
        mem.write_bytes(platform::FarPtr{kSegment, 0x81},
                        std::vector<std::uint8_t>(tail.begin(), tail.end()));
        platform::Registers r;
        r.cs = r.ds = r.es = r.ss = kSegment;
        r.ip = 0x100;
        r.sp = 0xFFFE;
        return r;
    }

    // Runs the mix to its end, uncounted: as fast as the interpreter goes.
    void run(unsigned passes) {
        platform::Registers r = prepare(passes);
        machine_.run_to_halt(r);
    }
    // The instructions the mix executes in `passes` passes, counted.
    std::uint64_t count(unsigned passes) {
        platform::Registers r = prepare(passes);
        return machine_.step(r, ~std::uint64_t{0}).instructions;
    }

  private:
    static constexpr std::uint16_t kSegment = 0x1000;
    static constexpr platform::FarPtr kExit{0xF000, 0x0000};
    platform::Machine machine_;
    std::vector<std::uint8_t> image_;
};

}  // namespace tsrdesk::bench
