// The machine: call frames for interrupts and far calls, port decoding, virtual time.
#include "platform/machine.h"

#include <algorithm>
#include <utility>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/memory_map.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

// Hardware interrupts taken one after another without the interrupted code running in
// between: each handler takes longer than the interval of its interrupt, so the code it
// interrupted never runs again.
constexpr int kMaxBackToBackInterrupts = 1000;

}  // namespace

// One routine activation. While it lives, its register file is the running one and the routine
// it runs stays valid. If an exception leaves the routine, the register file is put back as it
// was before the call, so whoever catches the exception finds SP, IF and the rest as they were.
class Machine::ActiveFrame {
  public:
    ActiveFrame(Machine& machine, Registers& regs, const char* what, bool returns_with_iret)
        : machine_(machine), regs_(regs), saved_(regs) {
        if (machine.depth_ == 0) machine.start_counting_calls();
        machine.push_frame(regs, returns_with_iret, what);
    }
    ~ActiveFrame() {
        --machine_.depth_;
        if (!completed_) regs_ = saved_;
    }
    ActiveFrame(const ActiveFrame&) = delete;
    ActiveFrame& operator=(const ActiveFrame&) = delete;
    void complete() { completed_ = true; }

  private:
    Machine& machine_;
    Registers& regs_;
    Registers saved_;
    bool completed_ = false;
};

void Machine::nesting_fault(const Registers& regs, const char* what) {
    throw MachineFault(std::string(what) + " at " + to_string(FarPtr{regs.cs, regs.ip}) +
                       ": routine calls nested more than " + std::to_string(kMaxNesting) +
                       " deep; a routine probably calls itself without end");
}

Machine::Machine(MachineProfile profile, Boot boot)
    : profile_(std::move(profile)),
      speaker_(now_),
      pit_(events_, now_, pic_, speaker_),
      keyboard_(events_, now_, pic_, profile_.typing_interval),
      rtc_(events_, now_, pic_, profile_.clock_start),
      bus_(make_bus()),
      cpu_(profile_.cpu, *bus_) {
    bare_ = boot == Boot::Bare;
    if (!profile_.clock_start.valid())
        throw MachineFault("machine profile: the clock start is not a valid date and time");
    if (profile_.serial_ports.size() > 4)
        throw MachineFault("machine profile: at most 4 serial ports");
    if (profile_.printer_ports.size() > 3)
        throw MachineFault("machine profile: at most 3 printer ports");
    for (const auto& port : profile_.serial_ports)
        serial_.emplace_back(port.base, port.divisor, port.line_control);
    for (const auto base : profile_.printer_ports)
        parallel_.emplace_back(base);

    idle_cpu_ = caller_registers();
    if (boot == Boot::Bare) {
        start_cpu();
        return;
    }
    bios::install(*this);
    dos_ = std::make_unique<Dos>(*this);
    start_cpu();
    pit_.start();
}

Machine::~Machine() = default;

// --- Routines and calls --------------------------------------------------------------------

void Machine::add_routine(FarPtr at, Routine routine, ReturnForm returns) {
    routines_.add(at.linear(), std::move(routine), returns);
    watch_for_cpu(at.linear().value);
    free_idle_routines();
}

void Machine::remove_routine(FarPtr at) {
    routines_.remove(at.linear());
    watch_for_cpu(at.linear().value);
    free_idle_routines();
}

void Machine::remove_routines(LinearAddress from, LinearAddress to) {
    // Only the addresses of the routines removed watch for something else now: the CPU hears
    // of those, not of every address of a block that may span 640 KiB.
    for (const std::uint32_t a : routines_.remove_range(from, to))
        watch_for_cpu(a);
    free_idle_routines();
}

void Machine::free_idle_routines() {
    const auto first = active_.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(depth_);
    routines_.free_retired([&](const RoutineTable::Entry* entry) {
        return std::any_of(first, last, [&](const Active& a) { return a.routine == entry; });
    });
}

FarPtr Machine::add_host_routine(Routine routine, ReturnForm returns) {
    if (next_host_routine_ >= memory_map::kHostRoutineSlots)
        throw MachineFault("no room for another host routine: all " +
                           std::to_string(memory_map::kHostRoutineSlots) + " slots are in use");
    const FarPtr at{memory_map::kHostRoutineSegment, next_host_routine_++};
    // The byte there reads like the end of a routine: RETF, or IRET or RET.
    memory_.write8(at, returns.kind == ReturnForm::Kind::Retf  ? 0xCB
                       : returns.kind == ReturnForm::Kind::Ret ? 0xC3
                                                               : 0xCF);
    add_routine(at, std::move(routine), returns);
    return at;
}

FarPtr Machine::vector(std::uint8_t n) const {
    return far_pointer(memory_.vector_slot(n));
}

void Machine::set_vector(std::uint8_t n, FarPtr handler) {
    const FarPtr slot{0, static_cast<std::uint16_t>(n * 4)};
    memory_.write16(slot, handler.offset);
    memory_.write16(slot.plus(2), handler.segment);
}

Registers Machine::caller_registers() const {
    Registers r;
    r.ss = r.ds = r.es = memory_map::kCallerStackSegment;
    r.sp = memory_map::kCallerStackTop;
    r.cs = memory_map::kHostRoutineSegment;
    r.set_flag(Flag::Interrupt, true);
    return r;
}

void Machine::push16(Registers& regs, std::uint16_t value) {
    regs.sp = static_cast<std::uint16_t>(regs.sp - 2);
    memory_.write16(regs.stack_top(), value);
}

std::uint16_t Machine::pop16(Registers& regs) {
    const std::uint16_t value = memory_.read16(regs.stack_top());
    regs.sp = static_cast<std::uint16_t>(regs.sp + 2);
    return value;
}

MachineFault Machine::no_routine_for_call(FarPtr target, const Registers& regs, const char* what,
                                          int vector_number) {
    const std::string caller = " from " + to_string(FarPtr{regs.cs, regs.ip});
    return no_routine(
        vector_number >= 0
            ? "INT " + hex(static_cast<std::uint32_t>(vector_number), 2) + "h" + caller
            : std::string(what) + caller,
        target);
}

MachineFault Machine::no_routine(const std::string& what, FarPtr at) {
    const std::string hint =
        at == FarPtr{0, 0} ? "; nothing has set this address: load the program that serves it first"
                           : "";
    return MachineFault(what + ": no routine at " + to_string(at) + " (linear " +
                        hex(at.linear().value, 5) + "h)" + hint);
}

void Machine::interrupt_traced(std::uint8_t n, Registers& regs) {
    const bool hardware = std::exchange(delivering_hardware_, false);
    const Registers in = regs;
    tracer_(InterruptTrace{n, hardware, nesting_depth(), in, nullptr});
    interrupt_untraced(n, regs);
    tracer_(InterruptTrace{n, hardware, nesting_depth(), in, &regs});
}

void Machine::check_calls_without_time(std::uint32_t target, const Registers& regs) {
    calls_before_check_ = calls_per_check_;
    if (now_ != calls_checked_at_) {
        calls_checked_at_ = now_;
        return;
    }
    throw UnendingWait("a call of " + to_string(far_pointer(target)) + " from " +
                       to_string(FarPtr{regs.cs, regs.ip}) + " follows " +
                       std::to_string(profile_.max_calls_without_time) +
                       " routine calls in a row without virtual time passing: a program loops "
                       "on routines that answer at once (a hook that never lets time pass?), and "
                       "nothing scheduled can ever end the loop (virtual time " +
                       describe_time(now_) + ")");
}

void Machine::enter(FarPtr entry, Registers& regs, const std::function<void(Registers&)>& body) {
    ActiveFrame frame(*this, regs, "program entry", false);
    regs.cs = entry.segment;
    regs.ip = entry.offset;
    body(regs);
    frame.complete();
}

void Machine::set_returned_flag(const Registers& regs, Flag flag, bool on) {
    const FarPtr saved_flags = regs.stack_top().plus(4);
    Registers image;
    image.flags = memory_.read16(saved_flags);
    image.set_flag(flag, on);
    memory_.write16(saved_flags, image.flags);
}

// --- Ports ---------------------------------------------------------------------------------

void Machine::out8_one_by_one(std::uint16_t index_port, std::uint8_t high_index,
                              std::uint16_t value) {
    const auto data_port = static_cast<std::uint16_t>(index_port + 1);
    out8(index_port, high_index);
    out8(data_port, static_cast<std::uint8_t>(value >> 8));
    out8(index_port, static_cast<std::uint8_t>(high_index + 1));
    out8(data_port, static_cast<std::uint8_t>(value));
}

std::uint8_t Machine::read_port(std::uint16_t port) {
    // Video first: the BIOS reaches the CRTC more often than any other device.
    if (VideoCard::owns(port)) return video_.read_port(port);
    switch (port) {
        case 0x20:
        case 0x21:
        case 0xA0:
        case 0xA1:
            return pic_.read_port(port);
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            return pit_.read_port(port);
        case 0x60:
            if (kbc_command_ == 0xD0) {
                kbc_command_ = 0;
                // The output port: bit 0 the processor's reset line (high), bit 1 A20.
                return static_cast<std::uint8_t>(0x01 | (a20() ? 0x02 : 0x00));
            }
            return keyboard_.read_data_port();
        case 0x61:
            return speaker_.read_port61();
        case 0x64:
            return 0x1C;  // keyboard controller: self-test passed, input buffer empty
        case 0x70:
        case 0x71:
            return rtc_.read_port(port);
        default:
            break;
    }
    for (const auto& s : serial_)
        if (s.owns(port)) return s.read_port(port);
    for (const auto& p : parallel_)
        if (p.owns(port)) return p.read_port(port);
    return 0xFF;  // nothing decodes this address
}

void Machine::write_port(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x20:
        case 0x21:
        case 0xA0:
        case 0xA1:
            pic_.write_port(port, value);
            return;
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            pit_.write_port(port, value);
            return;
        case 0x60:
            if (kbc_command_ == 0xD1) set_a20((value & 0x02) != 0);
            kbc_command_ = 0;
            return;
        case 0x61:
            speaker_.write_port61(value);
            return;
        case 0x64:
            if (profile_.cpu == cpu::Model::I80286) keyboard_controller_command(value);
            return;
        case 0x70:
        case 0x71:
            rtc_.write_port(port, value);
            return;
        default:
            break;
    }
    for (auto& s : serial_)
        if (s.owns(port)) return s.write_port(port, value);
    for (auto& p : parallel_)
        if (p.owns(port)) return p.write_port(port, value);
}

// --- Virtual time --------------------------------------------------------------------------

Registers& Machine::running_registers() {
    return depth_ == 0 ? idle_cpu_ : *active_[depth_ - 1].regs;
}

bool Machine::returns_with_iret() const {
    return depth_ != 0 && active_[depth_ - 1].returns_with_iret;
}

void Machine::deliver_interrupts() {
    for (int taken = 0;; ++taken) {
        // Without an open request nothing can be pending: the usual case, found by one test.
        if (!pic_.any_open_request()) return;
        Registers& running = running_registers();
        if (!running.flag(Flag::Interrupt)) return;
        const int irq = pic_.pending_irq();
        if (irq < 0) return;
        if (taken == kMaxBackToBackInterrupts) throw interrupt_storm(irq);
        const std::uint16_t in_service_before = pic_.state().in_service;
        const std::uint8_t vector_number = pic_.take(irq);
        // The handler runs on a copy: whatever it does to registers, the interrupted code gets
        // its own back, as IRET and a well-behaved handler's pops give them back.
        Registers handler_regs = running;
        try {
            delivering_hardware_ = true;
            interrupt(vector_number, handler_regs);
        } catch (...) {
            // Whatever this interrupt left in service is ended; its request was consumed.
            pic_.restore_in_service(in_service_before);
            throw;
        }
    }
}

UnendingWait Machine::events_without_time_fault() const {
    return UnendingWait(std::to_string(profile_.max_calls_without_time) +
                        " scheduled events have run in a row at one moment: an event (a timer) "
                        "schedules another at once, again and again, so virtual time never "
                        "moves and nothing can end the loop (virtual time " +
                        describe_time(now_) + ")");
}

UnendingWait Machine::interrupt_storm(int irq) const {
    const std::uint8_t n = Pic::vector_of(irq);
    return UnendingWait("IRQ " + std::to_string(irq) + " has been taken " +
                        std::to_string(kMaxBackToBackInterrupts) +
                        " times in a row without the interrupted code running in between: its "
                        "handler (INT " +
                        hex(n, 2) + "h at " + to_string(vector(n)) +
                        ") takes longer than the interval between its interrupts (virtual "
                        "time " +
                        describe_time(now_) + ")");
}

template <bool kDeliver>
void Machine::advance_to(PitClocks target) {
    if (kDeliver && pic_.any_open_request()) deliver_interrupts();
    std::uint32_t events_without_time = 0;
    for (PitClocks due = events_.next_due_or_never(); due <= target;
         due = events_.next_due_or_never()) {
        if (due > now_) {
            now_ = due;
            events_without_time = 0;
        } else if (++events_without_time > profile_.max_calls_without_time) [[unlikely]] {
            throw events_without_time_fault();
        }
        events_.run_next();
        if (kDeliver && pic_.any_open_request()) deliver_interrupts();
        if (host_) pace_host();
        if (gate_) gate_->reached(now_);
    }
    now_ = std::max(now_, target);
    if (host_) pace_host();
    if (gate_) gate_->reached(now_);
}

template void Machine::advance_to<true>(PitClocks);
template void Machine::advance_to<false>(PitClocks);

void Machine::elapse_to_next_event(PitClocks limit) {
    const PitClocks cap = now_ + limit;
    const auto due = events_.next_due();
    advance_to(due ? std::min(*due, cap) : cap);
}

void Machine::idle(PitClocks d) {
    Registers halted = running_registers();
    halted.set_flag(Flag::Interrupt, true);
    if (depth_ == 0) start_counting_calls();
    push_frame(halted, false, "idle");
    try {
        elapse(d);
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
}

void Machine::busy_wait(std::uint32_t passes) {
    elapse(PitClocks{profile_.busy_wait_65536_passes.count() * static_cast<std::int64_t>(passes) /
                     65536});
}

// --- Programs ------------------------------------------------------------------------------

ProgramResult Machine::load(std::unique_ptr<Program> program) {
    return dos_->exec(std::move(program));
}

}  // namespace tsrdesk::platform
