// Machine code on the machine: the CPU's bus, calls from native routines into machine code and
// back, virtual time from the CPU's clocks, HLT, the A20 gate and the limits of headless runs.
#include <algorithm>
#include <limits>

#include "cpu/disassembler.h"
#include "cpu/lazy_flags.h"
#include "platform/machine.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

// The CPU's view of the machine.
class Machine::CpuBus final : public cpu::Bus {
  public:
    explicit CpuBus(Machine& m) : m_(m) {}
    std::uint8_t* memory() override { return m_.memory_.bytes_; }
    // Ports: the instruction's clocks include the access, so only the clock is brought up to
    // date before the device sees it.
    std::uint8_t in8(std::uint16_t port) override {
        m_.sync_cpu_time();
        return m_.read_port(port);
    }
    void out8(std::uint16_t port, std::uint8_t value) override {
        m_.sync_cpu_time();
        if (VideoCard::owns(port))
            m_.video_.write_port(port, value);
        else if (Pic::owns(port))
            m_.pic_.write_port(port, value);
        else
            m_.write_port(port, value);
    }
    std::int64_t reached(std::int64_t clocks) override { return m_.cpu_reached(clocks); }
    int acknowledge_interrupt() override { return m_.cpu_acknowledge(); }
    void halt(std::int64_t, bool interrupts_enabled) override { m_.cpu_halt(interrupts_enabled); }
    cpu::Landing land(std::uint32_t linear) override { return m_.cpu_land(linear); }
    [[noreturn]] void fault(const std::string& message) override { throw MachineFault(message); }

  private:
    Machine& m_;
};

std::unique_ptr<cpu::Bus> Machine::make_bus() {
    return std::make_unique<CpuBus>(*this);
}

namespace {

// What LOOP $ costs per pass when it jumps, from the model's clock table.
std::int64_t loop_pass_clocks(cpu::Model model) {
    const cpu::ClockTable& t = cpu::clock_table(model);
    return t.op[0xE2].reg + t.loop_taken;
}

std::string where(const Registers& r) {
    return to_string(FarPtr{r.cs, r.ip});
}

}  // namespace

void Machine::start_cpu() {
    // 65,536 passes of LOOP $ take the profile's busy-wait time.
    cpu_pit_numerator_ = profile_.busy_wait_65536_passes.count();
    cpu_pit_denominator_ = 65536 * loop_pass_clocks(profile_.cpu);
    if (!bare()) cpu_.watch(0, true);  // a call of 0000:0000 is a vector nothing has set
}

// --- calls from native code into machine code -------------------------------------------------

template <Machine::CallForm form>
void Machine::call_machine_code(std::uint32_t target, Registers& regs, const char* what,
                                int vector_number) {
    const FarPtr to = far_pointer(target);
    if (to == FarPtr{0, 0} && !bare()) throw no_routine_for_call(to, regs, what, vector_number);
    const ReturnPoint back{FarPtr{regs.cs, regs.ip}.linear().value, regs.ss, regs.sp};
    const Registers saved = regs;
    constexpr bool kFlagsOnStack = form == CallForm::Interrupt || form == CallForm::Chain;
    if constexpr (kFlagsOnStack) push16(regs, static_cast<std::uint16_t>(regs.flags | 0x0002));
    if constexpr (form != CallForm::Near) push16(regs, regs.cs);
    push16(regs, regs.ip);
    if constexpr (form == CallForm::Interrupt)
        regs.flags &= static_cast<std::uint16_t>(~(cpu::kIF | cpu::kTF));
    if constexpr (form != CallForm::Near) regs.cs = to.segment;
    regs.ip = to.offset;
    try {
        run_machine_code(regs, back, kFlagsOnStack, what, cpu::Cpu::Limits{});
    } catch (...) {
        regs = saved;
        throw;
    }
}

template void Machine::call_machine_code<Machine::CallForm::Interrupt>(std::uint32_t, Registers&,
                                                                       const char*, int);
template void Machine::call_machine_code<Machine::CallForm::Far>(std::uint32_t, Registers&,
                                                                 const char*, int);
template void Machine::call_machine_code<Machine::CallForm::Chain>(std::uint32_t, Registers&,
                                                                   const char*, int);
template void Machine::call_machine_code<Machine::CallForm::Near>(std::uint32_t, Registers&,
                                                                  const char*, int);

void Machine::run_machine_code(Registers& regs, ReturnPoint back, bool returns_with_iret,
                               const char* what, const cpu::Cpu::Limits& limits,
                               cpu::Cpu::Outcome* outcome) {
    if (depth_ == 0) start_counting_calls();
    const std::uint16_t in_service_before = pic_.state().in_service;
    push_frame(regs, returns_with_iret, what);
    return_points_.push_back(back);
    if (back.linear != kNoReturn) watch_for_cpu(back.linear);
    if (code_runs_++ == 0) {
        code_started_at_ = now_;
        cpu_synced_clocks_ = cpu_.clocks();
    }
    const auto finish = [&] {
        --code_runs_;
        return_points_.pop_back();
        if (back.linear != kNoReturn) watch_for_cpu(back.linear);
        --depth_;
    };
    try {
        // The outermost run from outside takes the headless instruction limit, if any.
        cpu::Cpu::Limits run_limits = limits;
        const bool limited =
            run_limits.instructions == 0 && code_instruction_limit_ != 0 && code_runs_ == 1;
        if (limited) run_limits.instructions = code_instruction_limit_;
        const cpu::Cpu::Outcome out = cpu_.run(regs, run_limits);
        sync_cpu_time();
        if (limited && out.limit_reached)
            throw UnendingWait("machine code has run " + std::to_string(out.instructions) +
                               " instructions without returning (the run's limit), now at " +
                               where(regs));
        if (outcome) *outcome = out;
    } catch (...) {
        // The hardware interrupts the CPU took during the run and left in service end with the
        // handlers the fault abandons, as those deliver_interrupts takes do: left in service,
        // each would block its line, and every line below it, for good. An end of interrupt
        // the run gave for one in service before it stands.
        pic_.restore_in_service(in_service_before & pic_.state().in_service);
        finish();
        throw;
    }
    finish();
}

void Machine::watch_for_cpu(std::uint32_t linear) {
    const bool routine = linear < kMemorySize && routines_.contains(LinearAddress{linear});
    const bool returning = std::any_of(return_points_.begin(), return_points_.end(),
                                       [&](const ReturnPoint& p) { return p.linear == linear; });
    cpu_.watch(linear, routine || returning || (linear == 0 && !bare()));
}

void Machine::enter(FarPtr entry, Registers& regs) {
    const Registers saved = regs;
    regs.cs = entry.segment;
    regs.ip = entry.offset;
    try {
        run_machine_code(regs, ReturnPoint{kNoReturn, 0, 0}, false, "program entry",
                         cpu::Cpu::Limits{});
    } catch (...) {
        regs = saved;
        throw;
    }
}

Machine::StepResult Machine::step(Registers& regs, std::uint64_t instructions) {
    if (instructions == 0) return StepResult{};
    cpu::Cpu::Outcome out;
    run_machine_code(regs, ReturnPoint{kNoReturn, 0, 0}, false, "step",
                     cpu::Cpu::Limits{instructions, true}, &out);
    return StepResult{out.instructions, out.halted};
}

void Machine::run_to_halt(Registers& regs) {
    run_machine_code(regs, ReturnPoint{kNoReturn, 0, 0}, false, "run", cpu::Cpu::Limits{0, true});
}

void Machine::set_a20(bool on) {
    // The XT has no A20 gate: its 8088 has twenty address lines.
    if (profile_.cpu != cpu::Model::I80286) return;
    cpu_.set_a20(on);
}

void Machine::keyboard_controller_command(std::uint8_t command) {
    switch (command) {
        case 0xD0:  // read the output port: the next read of port 60h gives it
        case 0xD1:  // write the output port: the next write to port 60h is it
            kbc_command_ = command;
            break;
        case 0xDD:
            set_a20(false);
            break;
        case 0xDF:
            set_a20(true);
            break;
        default:
            kbc_command_ = 0;
            break;
    }
}

// --- time ---------------------------------------------------------------------------------

void Machine::sync_cpu_time() {
    const std::int64_t clocks = cpu_.clocks();
    const std::int64_t delta = clocks - cpu_synced_clocks_;
    if (delta <= 0) return;
    cpu_synced_clocks_ = clocks;
    const std::int64_t scaled = delta * cpu_pit_numerator_ + cpu_pit_remainder_;
    cpu_pit_remainder_ = scaled % cpu_pit_denominator_;
    // The CPU takes the interrupts that come meanwhile itself, at its next instruction.
    const PitClocks target = now_ + PitClocks{scaled / cpu_pit_denominator_};
    if (nothing_due_by(target))
        now_ = target;
    else
        advance_to<false>(target);
    check_code_limits();
}

void Machine::check_code_limits() {
    if (code_time_limit_.count() == 0 || code_runs_ == 0 || !cpu_.running()) return;
    if (now_ - code_started_at_ > code_time_limit_)
        throw UnendingWait("machine code has run " + describe_time(code_time_limit_) +
                           " of virtual time without returning (the run's limit), now at " +
                           where(*cpu_.running()));
}

std::int64_t Machine::cpu_reached(std::int64_t clocks) {
    sync_cpu_time();
    const Registers* running = cpu_.running();
    if (running && (running->flags & cpu::kIF) && pic_.any_open_request() &&
        pic_.pending_irq() >= 0)
        return clocks;
    // At least once a virtual second, so that the limits hold; a front end or a shared
    // timeline hears of the time every millisecond.
    PitClocks horizon = now_ + (host_ || gate_ ? to_pit_clocks(std::chrono::milliseconds(1))
                                               : to_pit_clocks(std::chrono::seconds(1)));
    horizon = std::min(horizon, events_.next_due_or_never());
    const std::int64_t pit_ahead = std::max<std::int64_t>((horizon - now_).count(), 1);
    // The CPU clocks whose time reaches the horizon, rounded up.
    const std::int64_t scaled = pit_ahead * cpu_pit_denominator_ - cpu_pit_remainder_;
    const std::int64_t ahead = (scaled + cpu_pit_numerator_ - 1) / cpu_pit_numerator_;
    return clocks + std::max<std::int64_t>(ahead, 1);
}

int Machine::cpu_acknowledge() {
    if (!pic_.any_open_request()) return -1;
    const int irq = pic_.pending_irq();
    if (irq < 0) return -1;
    return pic_.take(irq);
}

void Machine::cpu_halt(bool interrupts_enabled) {
    sync_cpu_time();
    const Registers& r = *cpu_.running();
    const FarPtr at{r.cs, static_cast<std::uint16_t>(r.ip - 1)};
    if (!interrupts_enabled && !host_)
        throw UnendingWait("HLT at " + to_string(at) +
                           " with interrupts disabled: nothing can wake the processor (virtual "
                           "time " +
                           describe_time(now_) + ")");
    if (!events_.next_due() && !host_ && !gate_)
        throw UnendingWait("HLT at " + to_string(at) +
                           ": nothing is scheduled, so no interrupt can ever wake the processor "
                           "(virtual time " +
                           describe_time(now_) + ")");
    // Up to the next event, which may raise an interrupt; a live front end hears of the time
    // meanwhile and may end the session.
    const PitClocks cap =
        now_ + (interrupts_enabled ? to_pit_clocks(std::chrono::seconds(1)) : kTickLength);
    advance_to<false>(std::min(cap, events_.next_due_or_never()));
    check_code_limits();
}

// --- native routines reached from machine code ---------------------------------------------------

cpu::Landing Machine::cpu_land(std::uint32_t linear) {
    sync_cpu_time();
    Registers& regs = *cpu_.running();
    if (!return_points_.empty()) {
        const ReturnPoint& back = return_points_.back();
        if (back.linear == linear && back.ss == regs.ss && back.sp == regs.sp)
            return cpu::Landing::Leave;
    }
    if (linear < kMemorySize) {
        if (RoutineTable::Entry* routine = routines_.find(LinearAddress{linear})) {
            run_landed(*routine, linear, regs);
            return cpu::Landing::Ran;
        }
    }
    if (linear == 0 && !bare())
        throw no_routine(std::string("machine code at ") + where(regs) +
                             " (a jump, call or "
                             "interrupt)",
                         FarPtr{0, 0});
    return cpu::Landing::Code;
}

void Machine::run_landed(RoutineTable::Entry& routine, std::uint32_t linear, Registers& regs) {
    const ReturnForm returns = routine.returns();
    const bool iret = returns.kind == ReturnForm::Kind::Iret;
    count_call_without_time(static_cast<std::uint32_t>(regs.cs) << 16 | regs.ip, regs);
    (void)linear;
    if (!routine.does_nothing() || routine.function()) {
        push_frame(regs, iret, "call from machine code", &routine);
        const Registers saved = regs;
        try {
            if (const Routine::Function f = routine.function())
                f(*this, regs);
            else
                routine.call(*this, regs);
        } catch (...) {
            regs = saved;
            --depth_;
            throw;
        }
        --depth_;
    }
    // The return the routine declares, as the instruction would do it.
    regs.ip = pop16(regs);
    if (returns.kind != ReturnForm::Kind::Ret) regs.cs = pop16(regs);
    if (iret) {
        const std::uint16_t fixed = profile_.cpu == cpu::Model::I80286 ? 0x0002 : 0xF002;
        regs.flags = static_cast<std::uint16_t>((pop16(regs) & cpu::kDefinedFlags) | fixed);
    }
    regs.sp = static_cast<std::uint16_t>(regs.sp + returns.release);
}

}  // namespace tsrdesk::platform
