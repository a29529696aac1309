// The processor's exceptions as the BIOS meets them: a divide error, an invalid opcode and (on
// the 286) a word operand past a segment's end stop the machine with a fault that names the
// instruction, where a real PC would hang or restart it without end.
#include "cpu/disassembler.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/text_format.h"

namespace tsrdesk::platform::bios {

namespace {

// The instruction at `at`, disassembled and in bytes: "div bl (F6 F3)".
std::string instruction_at(Machine& m, FarPtr at) {
    const auto byte_at = [&](unsigned i) { return m.memory().read8(at.plus(static_cast<int>(i))); };
    const cpu::Disassembly d = cpu::disassemble(m.profile().cpu, byte_at, at.offset);
    return d.text + " (" + cpu::instruction_bytes(byte_at, d.length) + ")";
}

// Where the interrupted code was: the return address of the frame the processor pushed.
FarPtr interrupted(Machine& m, const Registers& r) {
    return FarPtr{m.memory().read16(r.stack_top().plus(2)), m.memory().read16(r.stack_top())};
}

bool restarts(const Machine& m) {
    return m.profile().cpu == cpu::Model::I80286;
}

}  // namespace

void divide_error(Machine& m, Registers& r) {
    const FarPtr at = interrupted(m, r);
    // The 286 pushes the dividing instruction's address, the 8086 the next one's.
    if (restarts(m))
        throw MachineFault("divide error (a division by zero or a quotient too large) in " +
                           instruction_at(m, at) + " at " + to_string(at));
    throw MachineFault("divide error (a division by zero or a quotient too large) just before " +
                       to_string(at));
}

void invalid_opcode(Machine& m, Registers& r) {
    const FarPtr at = interrupted(m, r);
    const auto byte_at = [&](unsigned i) { return m.memory().read8(at.plus(static_cast<int>(i))); };
    const cpu::Disassembly d = cpu::disassemble(m.profile().cpu, byte_at, at.offset);
    throw MachineFault("invalid opcode " + cpu::instruction_bytes(byte_at, std::max(d.length, 2u)) +
                       " at " + to_string(at));
}

void segment_overrun(Machine& m, Registers& r) {
    const FarPtr at = interrupted(m, r);
    throw MachineFault("general protection fault in " + instruction_at(m, at) + " at " +
                       to_string(at) +
                       ": an operand runs past the end of its segment (a word at offset FFFFh, "
                       "or an instruction longer than ten bytes)");
}

}  // namespace tsrdesk::platform::bios
