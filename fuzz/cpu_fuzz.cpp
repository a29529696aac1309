// Fuzz target: random machine code on a bare machine of any processor model, from random
// registers (segments and offsets at the ends of their ranges included), with random bytes
// about memory and the A20 gate either way, for a bounded count of instructions; and the
// disassembler on the same bytes. A crash, a sanitizer report, or a run that leaves the
// machine's frames unbalanced is a finding; a machine fault (LMSW setting PE, LOADALL) is an
// allowed answer.
#include <cstdint>
#include <vector>

#include "cpu/disassembler.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/machine.h"

namespace tsrdesk::fuzz {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::MachineFault;
using platform::MachineProfile;
using platform::Registers;

}  // namespace

void run_target(FuzzInput& in) {
    static constexpr cpu::Model kModels[] = {cpu::Model::I80286, cpu::Model::I8086,
                                             cpu::Model::I8088};
    MachineProfile profile = MachineProfile::at();
    profile.cpu = in.pick(kModels);
    Machine m(profile, platform::Boot::Bare);
    m.set_a20(in.one_in(2));

    Registers r;
    for (std::uint16_t Registers::*reg :
         {&Registers::ax, &Registers::bx, &Registers::cx, &Registers::dx, &Registers::si,
          &Registers::di, &Registers::bp, &Registers::sp, &Registers::cs, &Registers::ds,
          &Registers::es, &Registers::ss, &Registers::ip})
        r.*reg = in.edgy_word();
    r.flags = in.word();
    // A few vectors and stray bytes, then the code at CS:IP (wrapping in its segment).
    const std::size_t strays = in.below(32);
    for (std::size_t i = 0; i < strays; ++i)
        m.memory().write8(platform::LinearAddress{in.dword()}, in.byte());
    const std::vector<std::uint8_t> code = in.run(512);
    m.memory().write_bytes(FarPtr{r.cs, r.ip}, code);

    const auto byte_at = [&](unsigned i) { return i < code.size() ? code[i] : std::uint8_t{0}; };
    const cpu::Disassembly d = cpu::disassemble(profile.cpu, byte_at, r.ip);
    check(!d.text.empty() && d.length >= 1 && d.length <= 24,
          "the disassembler gives no text or a length out of bounds");

    const std::uint64_t limit = 1 + in.below(4000);
    try {
        const Machine::StepResult result = m.step(r, limit);
        check(result.instructions <= limit, "a step ran more instructions than asked");
    } catch (const MachineFault&) {
    }
    check(m.nesting_depth() == 0, "a run of machine code left a frame behind");
}

}  // namespace tsrdesk::fuzz
