// The machine's call path: how INT, CALL FAR, a chained call and CALL near reach a routine
// and come back. Inline, because every service call of every program goes this way.
#pragma once

#include "platform/machine.h"

namespace tsrdesk::platform {

template <Machine::CallForm form>
inline void Machine::call_routine(std::uint32_t target, RoutineTable::Entry& routine,
                                  Registers& regs, const char* what) {
    constexpr bool flags_on_stack = form == CallForm::Interrupt || form == CallForm::Chain;
    count_call_without_time(target, regs);
    // What the CPU pushes, lowest address first: IP, then CS, then FLAGS.
    constexpr unsigned bytes = flags_on_stack ? 6 : form == CallForm::Far ? 4 : 2;
    const std::uint16_t ss = regs.ss;
    const auto sp = static_cast<std::uint16_t>(regs.sp - bytes);
    // The frame lies in one piece of host memory unless SP wraps inside the segment or the
    // segment runs past 1 MiB; then the words wrap as the 8086 writes them.
    const std::uint32_t linear = (static_cast<std::uint32_t>(ss) << 4) + sp;
    const bool in_one_piece = regs.sp >= bytes && linear <= kMemorySize - bytes;
    std::uint8_t* const stack = in_one_piece ? memory_.bytes_ + linear : nullptr;
    const auto push = [&] {
        if (in_one_piece) [[likely]] {
            Memory::store16(stack, regs.ip);
            if constexpr (bytes >= 4) Memory::store16(stack + 2, regs.cs);
            if constexpr (bytes >= 6) Memory::store16(stack + 4, regs.flags);
        } else {
            const std::uint16_t pushed[3] = {regs.ip, regs.cs, regs.flags};
            memory_.write_words<bytes / 2>(FarPtr{ss, sp}, pushed);
        }
    };
    if (routine.does_nothing()) {
        // Pushed and popped again at once: only the words left below SP and IRET's bit 1.
        if (depth_ >= kMaxNesting) [[unlikely]]
            nesting_fault(regs, what);
        push();
        if constexpr (flags_on_stack) regs.flags |= 0x0002;
        return;
    }
    push_frame(regs, flags_on_stack, what, &routine);
    // If an exception leaves the routine, the register file is put back as it was before the
    // call, so whoever catches it finds SP, IF and the rest as they were.
    const Registers saved = regs;
    try {
        push();
        regs.sp = sp;
        if constexpr (form == CallForm::Interrupt)
            regs.flags &= static_cast<std::uint16_t>(~(static_cast<std::uint16_t>(Flag::Interrupt) |
                                                       static_cast<std::uint16_t>(Flag::Trap)));
        regs.cs = static_cast<std::uint16_t>(target >> 16);
        regs.ip = static_cast<std::uint16_t>(target);
        routine.call(*this, regs);
        // A routine nearly always comes back with SS:SP where it found them: the words are
        // read where they were written.
        std::uint16_t popped[3];
        if (regs.sp == sp && regs.ss == ss && in_one_piece) [[likely]]
            Memory::load_words<bytes / 2>(stack, popped);
        else
            memory_.read_words<bytes / 2>(regs.stack_top(), popped);
        regs.ip = popped[0];
        if constexpr (bytes >= 4) regs.cs = popped[1];
        if constexpr (bytes >= 6) regs.flags = static_cast<std::uint16_t>(popped[2] | 0x0002);
        regs.sp = static_cast<std::uint16_t>(regs.sp + bytes);
    } catch (...) {
        regs = saved;
        --depth_;
        throw;
    }
    --depth_;
}

inline void Machine::interrupt_untraced(std::uint8_t n, Registers& regs) {
    const std::uint32_t target = memory_.vector_slot(n);
    RoutineTable::Entry* const routine = routines_.find_vector(n, target);
    if (!routine) [[unlikely]]
        throw no_routine_for_call(far_pointer(target), regs, "INT", n);
    call_routine<CallForm::Interrupt>(target, *routine, regs, "INT");
}

template <Machine::CallForm form>
inline void Machine::call_address(FarPtr target, Registers& regs, const char* what) {
    RoutineTable::Entry* const routine = routines_.find(target.linear());
    if (!routine) [[unlikely]]
        throw no_routine_for_call(target, regs, what, -1);
    call_routine<form>(static_cast<std::uint32_t>(target.segment) << 16 | target.offset, *routine,
                       regs, what);
}

inline void Machine::far_call(FarPtr target, Registers& regs) {
    call_address<CallForm::Far>(target, regs, "far call");
}

inline void Machine::chain(FarPtr target, Registers& regs) {
    call_address<CallForm::Chain>(target, regs, "chained call");
}

inline void Machine::near_call(std::uint16_t offset, Registers& regs) {
    call_address<CallForm::Near>(FarPtr{regs.cs, offset}, regs, "near call");
}

}  // namespace tsrdesk::platform
