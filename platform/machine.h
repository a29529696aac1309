// The simulated PC/AT: memory, routines, interrupts, virtual time, devices, BIOS and DOS.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "platform/event_queue.h"
#include "platform/far_ptr.h"
#include "platform/keyboard.h"
#include "platform/machine_fault.h"
#include "platform/machine_profile.h"
#include "platform/memory.h"
#include "platform/parallel_port.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/program.h"
#include "platform/registers.h"
#include "platform/routine_table.h"
#include "platform/rtc.h"
#include "platform/screen.h"
#include "platform/serial_port.h"
#include "platform/speaker.h"
#include "platform/video_card.h"

namespace tsrdesk::platform {

class Dos;

// What a live front end (the interactive desk) offers the machine. Headless runs have none.
class HostLink {
  public:
    virtual ~HostLink() = default;
    // Virtual time has reached `now`; a live front end may hold the machine back so that
    // virtual time keeps pace with the wall clock.
    virtual void pace(PitClocks now) = 0;
    // The running program waits for a key and no input is queued: queue some, or let time
    // pass. Returns false when no input will ever come (the person has left).
    virtual bool await_input(Machine& machine) = 0;
};

// Told each time a machine's virtual time has advanced; may hold the machine there (the shared
// timeline of two machines does, so that neither gets ahead of the other).
class TimeGate {
  public:
    virtual ~TimeGate() = default;
    virtual void reached(PitClocks now) = 0;
};

// How a machine starts: booted (the BIOS and DOS installed, the timer running), or bare: the
// processor and zeroed memory, nothing else, for machine code alone.
enum class Boot : std::uint8_t { Full, Bare };

// One PC. It boots in its constructor: the BIOS and DOS are installed, the clock runs from
// the profile's start time. Machines are independent; several may live in one process.
class Machine {
  public:
    explicit Machine(MachineProfile profile = MachineProfile::at(), Boot boot = Boot::Full);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    [[nodiscard]] const MachineProfile& profile() const { return profile_; }
    [[nodiscard]] bool bare() const { return bare_; }

    // --- Memory -----------------------------------------------------------------------------
    [[nodiscard]] Memory& memory() { return memory_; }
    [[nodiscard]] const Memory& memory() const { return memory_; }
    [[nodiscard]] SegmentView segment(std::uint16_t seg) { return SegmentView{memory_, seg}; }
    // The record that starts at `base`.
    [[nodiscard]] SegmentView record(FarPtr base) { return SegmentView{memory_, base}; }

    // --- Routines and calls -----------------------------------------------------------------
    // Registers `routine` at `at`; the bytes there stay what they are. Machine code that
    // reaches it sees it return as `returns` says; a call from C++ returns as its own form.
    void add_routine(FarPtr at, Routine routine, ReturnForm returns = ReturnForm::iret());
    void remove_routine(FarPtr at);
    [[nodiscard]] bool has_routine(FarPtr at) const { return routines_.contains(at.linear()); }
    // Removes the routines inside freed memory.
    void remove_routines(LinearAddress from, LinearAddress to);
    // Registers a routine for a caller outside the machine (a test, a script, the desk) at a
    // fresh address in the machine's own routine area, and returns that address.
    FarPtr add_host_routine(Routine routine, ReturnForm returns = ReturnForm::retf());

    [[nodiscard]] FarPtr vector(std::uint8_t n) const;
    void set_vector(std::uint8_t n, FarPtr handler);

    // A register file for a caller outside the machine: SS:SP on the machine's caller stack,
    // DS = ES = SS, interrupts enabled.
    [[nodiscard]] Registers caller_registers() const;

    // INT n: pushes FLAGS, CS and IP on SS:SP, clears IF and TF, runs the routine at the
    // vector and returns as IRET does. Where no native routine is, the vector holds machine
    // code: the interpreter runs it until it returns here. The same holds for the calls below.
    [[gnu::always_inline]] void interrupt(std::uint8_t n, Registers& regs) {
        if (tracer_) [[unlikely]]
            interrupt_traced(n, regs);
        else
            interrupt_untraced(n, regs);
    }
    // CALL FAR target: pushes CS and IP and returns as RETF does.
    void far_call(FarPtr target, Registers& regs);
    // PUSHF then CALL FAR target: how a hook passes an interrupt on to the handler it replaced.
    // The handler returns with IRET, so FLAGS come back from the stack as it left them.
    void chain(FarPtr target, Registers& regs);
    // CALL near offset inside the running code's segment CS: pushes IP, returns as RET does.
    void near_call(std::uint16_t offset, Registers& regs);
    // Runs `body` as the code at `entry`, reached by a jump (nothing is pushed), as DOS
    // enters a program.
    void enter(FarPtr entry, Registers& regs, const std::function<void(Registers&)>& body);
    // Runs the machine code at `entry` on `regs`, reached by a jump, as DOS enters a loaded
    // image. It ends only as a program ends: by an exception its exit throws (or a fault).
    void enter(FarPtr entry, Registers& regs);
    // Inside a routine entered by `interrupt`: changes a flag in the FLAGS word that IRET will
    // restore, the way a handler reports in the carry or zero flag.
    void set_returned_flag(const Registers& regs, Flag flag, bool on);
    // Whether the innermost routine returns with IRET (it was reached by INT or chain), so that
    // the flags its caller gets back are the ones saved on the stack.
    [[nodiscard]] bool returns_with_iret() const;
    // Routine frames active now (interrupts and far calls nested in each other).
    [[nodiscard]] int nesting_depth() const { return static_cast<int>(depth_); }
    // Deeper nesting than this is a routine that calls itself without end.
    static constexpr std::size_t kMaxNesting = 256;

    void push16(Registers& regs, std::uint16_t value);
    std::uint16_t pop16(Registers& regs);

    // --- Machine code -----------------------------------------------------------------------
    [[nodiscard]] cpu::Cpu& cpu() { return cpu_; }
    [[nodiscard]] const cpu::Cpu& cpu() const { return cpu_; }
    struct StepResult {
        std::uint64_t instructions = 0;
        bool halted = false;  // a HLT ended the run
    };
    // Runs at most `instructions` instructions of machine code from regs' CS:IP; a HLT ends
    // the run once executed. An interrupt or exception an instruction raises is entered as
    // part of it; a REP string instruction counts as one.
    StepResult step(Registers& regs, std::uint64_t instructions);
    // Runs machine code from regs' CS:IP until a HLT has executed, uncounted.
    void run_to_halt(Registers& regs);
    // The address line A20 (the keyboard controller's output port on the AT): off at boot,
    // so that addresses wrap at 1 MiB; on, the 64 KiB less 16 bytes above it are memory.
    [[nodiscard]] bool a20() const { return cpu_.a20(); }
    void set_a20(bool on);
    // Limits on one run of machine code from outside it (a script's call, a program's entry):
    // virtual time and instructions; zero for none. A run that reaches one is a fault.
    void set_machine_code_limits(PitClocks time, std::uint64_t instructions) {
        code_time_limit_ = time;
        code_instruction_limit_ = instructions;
    }
    // Called before each instruction of machine code with the registers and the instruction.
    void set_instruction_tracer(cpu::Cpu::Tracer tracer) { cpu_.set_tracer(std::move(tracer)); }

    // --- Ports ------------------------------------------------------------------------------
    // Each access takes the profile's port time.
    std::uint8_t in8(std::uint16_t port) {
        elapse(profile_.port_access);
        return read_port(port);
    }
    void out8(std::uint16_t port, std::uint8_t value) {
        elapse(profile_.port_access);
        // The BIOS writes the CRTC's cursor registers after every character, and every
        // hardware interrupt handler ends its interrupt at the controller.
        if (VideoCard::owns(port))
            video_.write_port(port, value);
        else if (Pic::owns(port))
            pic_.write_port(port, value);
        else
            write_port(port, value);
    }

    // Sets a CRTC register pair the way the BIOS does, with four port writes: `high_index` to
    // `index_port`, the high byte to the data port after it, `high_index` + 1, the low byte.
    // The BIOS does this after every character it writes: when both ports are the video
    // card's and nothing falls due meanwhile, nothing can happen between the writes, and the
    // clock moves once for all four.
    void out8_crtc_pair(std::uint16_t index_port, std::uint8_t high_index, std::uint16_t value) {
        const auto data_port = static_cast<std::uint16_t>(index_port + 1);
        const PitClocks target = now_ + std::max(profile_.port_access, PitClocks{0}) * 4;
        if (VideoCard::owns(index_port) && VideoCard::owns(data_port) && nothing_due_by(target))
            [[likely]] {
            now_ = target;
            video_.write_register_pair(index_port, high_index, value);
            return;
        }
        out8_one_by_one(index_port, high_index, value);
    }

    // Selects register `index` at `index_port` and reads it at the data port after it, with two
    // port accesses, as the BIOS reads the CMOS clock: when the ports are the real-time
    // clock's and nothing falls due meanwhile, nothing can happen between the two, and the
    // clock moves once for both.
    std::uint8_t select_and_in8(std::uint16_t index_port, std::uint8_t index) {
        std::uint8_t value = 0;
        select_and_in8(index_port, std::span(&index, 1), std::span(&value, 1));
        return value;
    }
    // The same for each of `indices` in turn, into `values`: each read at the moment its own
    // two accesses reach, and the clock checked once for all when nothing falls due.
    void select_and_in8(std::uint16_t index_port, std::span<const std::uint8_t> indices,
                        std::span<std::uint8_t> values) {
        const PitClocks pair = std::max(profile_.port_access, PitClocks{0}) * 2;
        const auto count = static_cast<std::int64_t>(std::min(indices.size(), values.size()));
        if (index_port == Rtc::kIndexPort && nothing_due_by(now_ + pair * count)) [[likely]] {
            for (std::int64_t i = 0; i < count; ++i) {
                now_ += pair;
                values[i] = rtc_.select_and_read(indices[i]);
            }
            return;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            out8(index_port, indices[i]);
            values[i] = in8(static_cast<std::uint16_t>(index_port + 1));
        }
    }

    // --- Virtual time -----------------------------------------------------------------------
    [[nodiscard]] PitClocks now() const { return now_; }
    // The running code spends `d`: due events happen, and hardware interrupts are taken
    // whenever its IF flag and the interrupt controllers allow.
    void elapse(PitClocks d) {
        const PitClocks target = now_ + std::max(d, PitClocks{0});
        // Most time passes with nothing due and nothing to deliver (a port access, a BIOS call
        // between two ticks): then only the clock moves.
        if (nothing_due_by(target)) [[likely]] {
            now_ = target;
            return;
        }
        advance_to(target);
    }
    // Elapses until the next scheduled event has happened (or by `limit` at most).
    void elapse_to_next_event(PitClocks limit);
    // An idle CPU with interrupts enabled for `d`, as at the DOS prompt.
    void idle(PitClocks d);
    // The same in any unit of time, rounded to the nearest PIT clock.
    template <typename Rep, typename Period>
    void idle(std::chrono::duration<Rep, Period> d) {
        idle(to_pit_clocks(d));
    }
    template <typename Rep, typename Period>
    void elapse(std::chrono::duration<Rep, Period> d) {
        elapse(to_pit_clocks(d));
    }
    // A counted busy wait of `passes` loop passes, timed by the machine profile.
    void busy_wait(std::uint32_t passes);
    void schedule(PitClocks due, EventQueue::Action action) {
        events_.schedule(due, std::move(action));
    }
    [[nodiscard]] const EventQueue& events() const { return events_; }
    // The register file of the code running now (IF decides whether interrupts are taken).
    [[nodiscard]] Registers& running_registers();

    // --- Devices ----------------------------------------------------------------------------
    [[nodiscard]] Pic& pic() { return pic_; }
    [[nodiscard]] Pit& pit() { return pit_; }
    [[nodiscard]] const Pit& pit() const { return pit_; }
    [[nodiscard]] Speaker& speaker() { return speaker_; }
    [[nodiscard]] Keyboard& keyboard() { return keyboard_; }
    [[nodiscard]] Rtc& rtc() { return rtc_; }
    [[nodiscard]] const Rtc& rtc() const { return rtc_; }
    [[nodiscard]] VideoCard& video() { return video_; }
    [[nodiscard]] const VideoCard& video() const { return video_; }
    [[nodiscard]] std::vector<SerialPort>& serial_ports() { return serial_; }
    [[nodiscard]] std::vector<ParallelPort>& parallel_ports() { return parallel_; }

    // --- DOS and programs -------------------------------------------------------------------
    [[nodiscard]] Dos& dos() {
        if (!dos_) throw MachineFault("a bare machine has no DOS: it runs machine code alone");
        return *dos_;
    }
    // Loads and starts a program as DOS does; returns when it has terminated or gone resident.
    ProgramResult load(std::unique_ptr<Program> program);

    // --- The screen -------------------------------------------------------------------------
    [[nodiscard]] Screen screen() const { return Screen::capture(memory_, video_); }

    // --- Tracing ----------------------------------------------------------------------------
    // Called around every interrupt: before the routine runs (`out` is null) and after it
    // returned (`out` holds the results). `hardware` marks interrupts raised by a device.
    struct InterruptTrace {
        std::uint8_t vector;
        bool hardware;
        int depth;
        const Registers& in;
        const Registers* out;
    };
    void set_tracer(std::function<void(const InterruptTrace&)> tracer) {
        tracer_ = std::move(tracer);
    }

    // --- Front end --------------------------------------------------------------------------
    void set_host(HostLink* host) {
        host_ = host;
        host_wanted_ = host ? PitClocks{0} : EventQueue::kNever;
    }
    // Inside pace(): the host needs to hear of time that passes only from `at` on (and at
    // every event, as always); until then an elapse with nothing due only moves the clock.
    // Each call of pace() starts without such a wish.
    void host_wanted_at(PitClocks at) { host_wanted_ = at; }
    void set_time_gate(TimeGate* gate) { gate_ = gate; }
    [[nodiscard]] HostLink* host() const { return host_; }
    [[nodiscard]] TimeGate* time_gate() const { return gate_; }

  private:
    // Whether time can pass up to `target` with nothing to run on the way: no event due by
    // then, no interrupt request open, and no front end or shared timeline to tell.
    [[nodiscard]] bool nothing_due_by(PitClocks target) const {
        return host_wanted_ > target && !gate_ && !pic_.any_open_request() &&
               events_.next_due_or_never() > target;
    }

    class ActiveFrame;
    friend class ActiveFrame;
    class CpuBus;
    friend class CpuBus;

    // out8_crtc_pair's four writes as four out8 calls.
    void out8_one_by_one(std::uint16_t index_port, std::uint8_t high_index, std::uint16_t value);
    // The devices behind the port addresses, once the access has taken its time.
    std::uint8_t read_port(std::uint16_t port);
    void write_port(std::uint16_t port, std::uint8_t value);
    void deliver_interrupts();
    void interrupt_untraced(std::uint8_t n, Registers& regs);
    // The call forms of the CPU: what goes on the stack before the routine and what comes off
    // after it.
    enum class CallForm { Interrupt, Far, Chain, Near };
    // What the CPU pushes for each form, lowest address first: IP, then CS, then FLAGS.
    static constexpr unsigned frame_bytes(CallForm form) {
        return form == CallForm::Interrupt || form == CallForm::Chain ? 6
               : form == CallForm::Far                                ? 4
                                                                      : 2;
    }
    // A call frame's words between the register file and the host bytes of the stack.
    template <unsigned bytes>
    static void store_frame(std::uint8_t* stack, const Registers& regs);
    template <unsigned bytes>
    static void load_frame(const std::uint8_t* stack, Registers& regs);
    // CS:IP from a segment:offset dword, the segment in the high word.
    static void set_cs_ip(Registers& regs, std::uint32_t segment_offset);
    // A call frame where it wraps at the segment's end or at 1 MiB, word by word.
    template <unsigned bytes>
    [[gnu::noinline]] void push_frame_wrapping(const Registers& regs);
    template <unsigned bytes>
    [[gnu::noinline]] void pop_frame_wrapping(Registers& regs);
    // `target` is segment:offset as a vector holds it, the segment in the high word.
    template <CallForm form>
    void call_routine(std::uint32_t target, RoutineTable::Entry& routine, Registers& regs,
                      const char* what);
    static FarPtr far_pointer(std::uint32_t segment_offset) {
        return FarPtr{static_cast<std::uint16_t>(segment_offset >> 16),
                      static_cast<std::uint16_t>(segment_offset)};
    }
    template <CallForm form>
    void call_address(FarPtr target, Registers& regs, const char* what);
    // Lets time pass to `target`, running what falls due. Hardware interrupts are delivered
    // to native code as they come; machine code running (kDeliver false) takes them itself.
    template <bool kDeliver = true>
    void advance_to(PitClocks target);
    void pace_host() {
        host_wanted_ = PitClocks{0};
        host_->pace(now_);
    }
    void push_frame(Registers& regs, bool returns_with_iret, const char* what,
                    const RoutineTable::Entry* routine = nullptr) {
        if (depth_ >= kMaxNesting) [[unlikely]]
            nesting_fault(regs, what);
        active_[depth_++] = Active{&regs, routine, returns_with_iret};
    }

    // --- machine code (machine_code.cpp) ---
    // Where a run of machine code started by native code ends: control back at `linear` with
    // SS:SP as they were before the call's frame was pushed.
    struct ReturnPoint {
        std::uint32_t linear;
        std::uint16_t ss, sp;
    };
    static constexpr std::uint32_t kNoReturn = 0xFFFFFFFF;  // a run that never returns
    // A call of the machine code at `target` (segment:offset, the segment in the high word):
    // the frame of `form` pushed, the code run until it returns.
    template <CallForm form>
    void call_machine_code(std::uint32_t target, Registers& regs, const char* what,
                           int vector_number = -1);
    // Runs the CPU on `regs` as the innermost frame, with `back` as the return point.
    void run_machine_code(Registers& regs, ReturnPoint back, bool returns_with_iret,
                          const char* what, const cpu::Cpu::Limits& limits,
                          cpu::Cpu::Outcome* outcome = nullptr);
    void watch_for_cpu(std::uint32_t linear);
    std::unique_ptr<cpu::Bus> make_bus();
    void start_cpu();
    // The CPU's clocks since the last look, turned into virtual time that passes.
    void sync_cpu_time();
    std::int64_t cpu_reached(std::int64_t clocks);
    int cpu_acknowledge();
    void cpu_halt(bool interrupts_enabled);
    cpu::Landing cpu_land(std::uint32_t linear);
    void run_landed(RoutineTable::Entry& routine, std::uint32_t linear, Registers& regs);
    void check_code_limits();
    // The keyboard controller's A20 commands (D0h, D1h, DDh, DFh at port 64h).
    void keyboard_controller_command(std::uint8_t command);
    [[noreturn]] static void nesting_fault(const Registers& regs, const char* what);
    // Frees the removed routines that no active frame runs.
    void free_idle_routines();
    // Calls from outside the machine start the count afresh, from the moment they are made.
    // Nested calls are counted, and each time the count passes the profile's limit it is
    // checked whether virtual time has moved since the last check (or the start): if not, the
    // calls are a loop nothing can end. Checking only then keeps the count off the clock's
    // path.
    void count_call_without_time(std::uint32_t target, const Registers& regs) {
        if (depth_ == 0) {
            start_counting_calls();
            return;
        }
        if (--calls_before_check_ == 0) [[unlikely]]
            check_calls_without_time(target, regs);
    }
    // The limit's calls may follow each other at one moment; the one after them is checked.
    // The moment of the start is what that check compares with, so that what calls before
    // left of the count never shortens it.
    void start_counting_calls() {
        calls_before_check_ = calls_per_check_;
        calls_checked_at_ = now_;
    }
    void check_calls_without_time(std::uint32_t target, const Registers& regs);
    [[nodiscard]] UnendingWait interrupt_storm(int irq) const;
    [[nodiscard]] UnendingWait events_without_time_fault() const;
    void interrupt_traced(std::uint8_t n, Registers& regs);
    [[nodiscard]] static MachineFault no_routine_for_call(FarPtr target, const Registers& regs,
                                                          const char* what, int vector_number);
    [[nodiscard]] static MachineFault no_routine(const std::string& what, FarPtr at);

    MachineProfile profile_;
    Memory memory_;
    RoutineTable routines_;
    EventQueue events_;
    PitClocks now_{0};
    Pic pic_;
    Speaker speaker_;
    Pit pit_;
    Keyboard keyboard_;
    Rtc rtc_;
    VideoCard video_;
    std::vector<SerialPort> serial_;
    std::vector<ParallelPort> parallel_;
    std::unique_ptr<Dos> dos_;
    struct Active {
        Registers* regs;
        const RoutineTable::Entry* routine;  // null for the idle CPU and a program's entry
        bool returns_with_iret;
    };
    std::array<Active, kMaxNesting> active_{};  // the first depth_ are active, innermost last
    std::size_t depth_ = 0;
    Registers idle_cpu_;
    std::uint16_t next_host_routine_ = 0;
    HostLink* host_ = nullptr;
    PitClocks host_wanted_ = EventQueue::kNever;  // when the host wants to hear of time again
    TimeGate* gate_ = nullptr;
    std::function<void(const InterruptTrace&)> tracer_;
    bool delivering_hardware_ = false;
    PitClocks calls_checked_at_{-1};  // the count's start or last check, in virtual time
    // The profile's limit of calls without time and one more, the call checked.
    std::uint32_t calls_per_check_ =
        std::max(profile_.max_calls_without_time, profile_.max_calls_without_time + 1);
    std::uint32_t calls_before_check_ = 1;  // nested calls until the next check

    // Machine code. The bus is the CPU's view of this machine; declared last, so that the
    // memory and devices it reaches are there before it and the CPU.
    std::vector<ReturnPoint> return_points_;  // innermost last
    std::int64_t cpu_synced_clocks_ = 0;      // the CPU's clock count at the last look
    std::int64_t cpu_pit_remainder_ = 0;      // what was left of a PIT clock then
    std::int64_t cpu_pit_numerator_ = 1;      // CPU clocks x numerator / denominator = PIT
    std::int64_t cpu_pit_denominator_ = 1;
    PitClocks code_time_limit_{0};
    std::uint64_t code_instruction_limit_ = 0;
    PitClocks code_started_at_{0};  // when the outermost run of machine code began
    int code_runs_ = 0;             // runs of machine code under way
    std::uint8_t kbc_command_ = 0;  // a keyboard-controller command awaiting its data byte
    bool bare_ = false;
    std::unique_ptr<cpu::Bus> bus_;
    cpu::Cpu cpu_;
};

}  // namespace tsrdesk::platform

#include "platform/machine_calls.h"  // IWYU pragma: export
