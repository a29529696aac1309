// The machine's call path: how INT, CALL FAR, a chained call and CALL near reach a routine
// and come back. Inline, because every service call of every program goes this way.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/machine.h"

namespace tsrdesk::platform {

static_assert(offsetof(Registers, cs) == offsetof(Registers, ip) + 2 &&
                  offsetof(Registers, flags) == offsetof(Registers, ip) + 4,
              "IP, CS and FLAGS lie as a call frame does");

template <unsigned bytes>
void Machine::store_frame(std::uint8_t* stack, const Registers& regs) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(stack, &regs.ip, bytes);
    } else {
        const std::uint16_t words[3] = {regs.ip, regs.cs, regs.flags};
        for (unsigned i = 0; i < bytes / 2; ++i)
            Memory::store16(stack + 2 * i, words[i]);
    }
}
template <unsigned bytes>
void Machine::load_frame(const std::uint8_t* stack, Registers& regs) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&regs.ip, stack, bytes);
    } else {
        std::uint16_t* const words[3] = {&regs.ip, &regs.cs, &regs.flags};
        for (unsigned i = 0; i < bytes / 2; ++i)
            *words[i] = Memory::load16(stack + 2 * i);
    }
}

inline void Machine::set_cs_ip(Registers& regs, std::uint32_t segment_offset) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&regs.ip, &segment_offset, 4);
    } else {
        regs.ip = static_cast<std::uint16_t>(segment_offset);
        regs.cs = static_cast<std::uint16_t>(segment_offset >> 16);
    }
}

template <unsigned bytes>
void Machine::push_frame_wrapping(const Registers& regs) {
    const std::uint16_t words[3] = {regs.ip, regs.cs, regs.flags};
    memory_.write_words<bytes / 2>(FarPtr{regs.ss, static_cast<std::uint16_t>(regs.sp - bytes)},
                                   words);
}

template <unsigned bytes>
void Machine::pop_frame_wrapping(Registers& regs) {
    std::uint16_t words[3];
    memory_.read_words<bytes / 2>(regs.stack_top(), words);
    regs.ip = words[0];
    if constexpr (bytes >= 4) regs.cs = words[1];
    if constexpr (bytes >= 6) regs.flags = words[2];
}

template <Machine::CallForm form>
[[gnu::always_inline]] inline void Machine::call_routine(std::uint32_t target,
                                                         RoutineTable::Entry& routine,
                                                         Registers& regs, const char* what) {
    constexpr bool kFlagsOnStack = form == CallForm::Interrupt || form == CallForm::Chain;
    constexpr unsigned kFrameBytes = frame_bytes(form);
    count_call_without_time(target, regs);
    const std::uint16_t ss = regs.ss;
    const std::uint16_t sp = regs.sp;
    // The frame lies in one piece of host memory unless SP wraps inside the segment or the
    // segment runs past 1 MiB; then the words wrap as the 8086 writes them.
    const std::uint32_t top = (static_cast<std::uint32_t>(ss) << 4) + sp;
    const bool in_one_piece = sp >= kFrameBytes && top <= kMemorySize;
    // Masked only so that the pointer stays inside the memory when the frame is not in one
    // piece; it is used only when it is.
    std::uint8_t* const stack = memory_.bytes_ + ((top - kFrameBytes) & (kMemorySize - 1));
    const auto push = [&] {
        if (in_one_piece) [[likely]]
            store_frame<kFrameBytes>(stack, regs);
        else
            push_frame_wrapping<kFrameBytes>(regs);
    };
    const Routine::Function function = routine.function();
    if (!function && routine.does_nothing()) [[unlikely]] {
        // Pushed and popped again at once: only the words left below SP and IRET's bit 1.
        if (depth_ >= kMaxNesting) [[unlikely]]
            nesting_fault(regs, what);
        push();
        if constexpr (kFlagsOnStack) regs.flags |= 0x0002;
        return;
    }
    push_frame(regs, kFlagsOnStack, what, &routine);
    // If an exception leaves the routine, the register file is put back as it was before the
    // call, so whoever catches it finds SP, IF and the rest as they were.
    const Registers saved = regs;
    try {
        push();
        const auto pushed_sp = static_cast<std::uint16_t>(sp - kFrameBytes);
        regs.sp = pushed_sp;
        if constexpr (form == CallForm::Interrupt)
            regs.flags &= static_cast<std::uint16_t>(~(static_cast<std::uint16_t>(Flag::Interrupt) |
                                                       static_cast<std::uint16_t>(Flag::Trap)));
        set_cs_ip(regs, target);
        if (function) [[likely]]
            function(*this, regs);
        else
            routine.call(*this, regs);
        // A routine nearly always comes back with SS:SP where it found them: the words are
        // read where they were written.
        if (regs.sp == pushed_sp && regs.ss == ss && in_one_piece) [[likely]]
            load_frame<kFrameBytes>(stack, regs);
        else
            pop_frame_wrapping<kFrameBytes>(regs);
        if constexpr (kFlagsOnStack) regs.flags |= 0x0002;
        regs.sp = static_cast<std::uint16_t>(regs.sp + kFrameBytes);
    } catch (...) {
        regs = saved;
        --depth_;
        throw;
    }
    --depth_;
}

[[gnu::always_inline]] inline void Machine::interrupt_untraced(std::uint8_t n, Registers& regs) {
    const std::uint32_t target = memory_.vector_slot(n);
    RoutineTable::Entry* const routine = routines_.find_vector(n, target);
    if (!routine) [[unlikely]]
        return call_machine_code<CallForm::Interrupt>(target, regs, "INT", n);
    call_routine<CallForm::Interrupt>(target, *routine, regs, "INT");
}

template <Machine::CallForm form>
inline void Machine::call_address(FarPtr target, Registers& regs, const char* what) {
    const std::uint32_t segment_offset =
        static_cast<std::uint32_t>(target.segment) << 16 | target.offset;
    RoutineTable::Entry* const routine = routines_.find(target.linear());
    if (!routine) [[unlikely]]
        return call_machine_code<form>(segment_offset, regs, what);
    call_routine<form>(segment_offset, *routine, regs, what);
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
