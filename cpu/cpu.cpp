// The run loop, interrupt entry and the hand-over to native routines.
#include "cpu/cpu.h"

#include <algorithm>
#include <cstdlib>

#include "cpu/disassembler.h"
#include "cpu/opcode_table.h"

namespace tsrdesk::cpu {

// --- Core's out-of-line parts
// ----------------------------------------------------------------------

void Core::land(std::uint32_t linear) {
    for (;;) {
        sync_flags();
        switch (bus->land(linear)) {
            case Landing::Leave:
                leave = true;
                attend_now();
                return;
            case Landing::Code:
                return;
            case Landing::Ran:
                break;
        }
        // The routine may have let time pass and changed anything: attend before going on.
        reload_flags();
        code_moved();
        attend_now();
        linear = phys(r->cs, r->ip);
        if (!is_watched(linear)) return;
    }
}

std::uint16_t Core::read16_split(std::uint16_t seg, std::uint16_t off, bool checked) {
    if (checked && is286 && off == 0xFFFF) throw Exception{13, true};
    return static_cast<std::uint16_t>(read8(seg, off) |
                                      (read8(seg, static_cast<std::uint16_t>(off + 1)) << 8));
}

void Core::write16_split(std::uint16_t seg, std::uint16_t off, std::uint16_t v, bool checked) {
    if (checked && is286 && off == 0xFFFF) throw Exception{13, true};
    write8(seg, off, static_cast<std::uint8_t>(v));
    write8(seg, static_cast<std::uint16_t>(off + 1), static_cast<std::uint8_t>(v >> 8));
}

void Core::interrupt(std::uint8_t n) {
    const std::uint32_t slot = idt_base + 4u * n;
    if (is286 && 4u * n + 3 > idt_limit)
        fault("interrupt " + hex(n, 2) + "h at " + to_string(FarPtr{r->cs, r->ip}) +
              " lies beyond the IDT limit " + hex(idt_limit, 4) + "h: the processor shuts down");
    const std::uint16_t flags = flags_image();
    push16_unchecked(flags);
    r->flags = static_cast<std::uint16_t>(r->flags & ~(kIF | kTF));
    push16_unchecked(r->cs);
    push16_unchecked(r->ip);
    const auto byte = [&](unsigned i) {
        return read_phys8((slot + i) & (is286 ? 0xFFFFFF : 0xFFFFF));
    };
    const auto ip = static_cast<std::uint16_t>(byte(0) | (byte(1) << 8));
    const auto cs = static_cast<std::uint16_t>(byte(2) | (byte(3) << 8));
    jump_far(cs, ip);
}

bool Core::watches_segment(std::uint32_t base) const {
    for (std::uint32_t page = base >> 12; page <= (base + 0xFFFF) >> 12; ++page)
        if (watched_in_page[((page << 12) & a20_mask) >> 12] != 0) return true;
    return false;
}

void Core::raise(const Exception& e, std::uint16_t start) {
    if (e.restart) r->ip = start;
    spend(clocks->interrupt);
    interrupt(e.vector);
}

Bytes Core::fetch_slow(std::uint32_t ip) {
    if (code_end == 0) {
        // The window of this CS: every IP whose eight bytes lie inside the segment and, with
        // A20 off, below 1 MiB (with A20 on, FFFF:FFF8 and its eight bytes lie inside the
        // memory). A segment that reaches 1 MiB within its first eight bytes has none.
        const std::uint32_t base = static_cast<std::uint32_t>(r->cs) << 4;
        code = mem + base;
        std::uint32_t end = 0xFFF9;
        if (a20_mask == 0xFFFFF)
            end = base + 8 <= 0x100000 ? std::min(end, 0x100000 - 7 - base) : 0;
        code_end = end;
        code_watched = watches_segment(base);
        if (ip < code_end) return load_le64(code + ip);
    }
    Bytes b = 0;
    for (unsigned i = 8; i-- > 0;)
        b = (b << 8) | mem[phys(r->cs, static_cast<std::uint16_t>(ip + i))];
    return b;
}

void Core::fault(const std::string& what) {
    sync_flags();
    bus->fault(what);
    std::abort();  // the bus always throws
}

// --- Cpu
// --------------------------------------------------------------------------------------------

Cpu::Cpu(Model model, Bus& bus) {
    core_.model = model;
    core_.is286 = model == Model::I80286;
    core_.flags_fixed = core_.is286 ? 0x0002 : 0xF002;
    core_.word_penalty = model == Model::I8088 ? 4 : 0;
    core_.clocks = &clock_table(model);
    core_.table = &opcode_table(model);
    core_.bus = &bus;
    core_.mem = bus.memory();
    core_.watched.assign(kAddressSpaceBytes / 8, 0);
    core_.watched_in_page.assign(kAddressSpaceBytes >> 12, 0);
}

void Cpu::watch(std::uint32_t linear, bool on) {
    if (linear >= kAddressSpaceBytes) return;
    const auto bit = static_cast<std::uint8_t>(1u << (linear & 7));
    std::uint8_t& byte = core_.watched[linear >> 3];
    if (((byte & bit) != 0) == on) return;
    byte = static_cast<std::uint8_t>(byte ^ bit);
    std::uint16_t& in_page = core_.watched_in_page[linear >> 12];
    in_page = static_cast<std::uint16_t>(on ? in_page + 1 : in_page - 1);
    core_.code_moved();
    // Below 64 KiB above 1 MiB the same routine is reached with A20 off by the wrapped
    // address: both are watched alike.
}

Cpu::Outcome Cpu::run(Registers& regs, const Limits& limits) {
    Core& c = core_;
    // An outer run's flags are made whole in its register file, which this run may share.
    if (c.r) c.sync_flags();
    // What an outer run had under way, put back however this one ends.
    struct Saved {
        Core& c;
        Registers* r = c.r;
        bool leave = c.leave, halted = c.halted, shadow = c.shadow, rep_resume = c.rep_resume,
             trap_armed = c.trap_armed;
        Core::Prefixes pre = c.pre;
        std::uint16_t start_ip = c.start_ip, last_prefix_ip = c.last_prefix_ip;
        ~Saved() {
            c.r = r;
            c.leave = leave;
            c.halted = halted;
            c.shadow = shadow;
            c.rep_resume = rep_resume;
            c.trap_armed = trap_armed;
            c.pre = pre;
            c.start_ip = start_ip;
            c.last_prefix_ip = last_prefix_ip;
            if (c.r) c.reload_flags();
            c.code_moved();
            c.attend_now();
        }
    } saved{c};

    c.r = &regs;
    c.leave = c.halted = c.shadow = c.rep_resume = c.trap_armed = false;
    c.pre = Core::Prefixes{};
    regs.flags = static_cast<std::uint16_t>((regs.flags & kDefinedFlags) | c.flags_fixed);
    c.reload_flags();
    c.code_moved();
    c.attend_now();
    c.arrived();  // the entry itself may be native

    Run run{limits};
    const bool counted = limits.instructions != 0;
    if (tracer_) {
        if (counted)
            loop<true, true>(run);
        else
            loop<false, true>(run);
    } else if (counted) {
        loop<true, false>(run);
    } else {
        loop<false, false>(run);
    }
    c.sync_flags();
    return Outcome{run.executed, run.halted, run.limit_reached};
}

template <bool kCounted, bool kTraced>
void Cpu::loop(Run& run) {
    Core& c = core_;
    const Handler* const handlers = c.table->handler.data();
    Registers* const r = c.r;  // the run's register file, whatever nests inside it
    for (;;) {
        if (c.budget <= 0) [[unlikely]] {
            if (attend(run)) return;
        }
        if constexpr (kCounted) {
            if (run.executed == run.limits.instructions) {
                run.limit_reached = true;
                return;
            }
            ++run.executed;
        }
        if constexpr (kTraced) trace();
        const std::uint32_t ip = r->ip;
        const Bytes b = c.fetch(ip);
        try {
            handlers[byte_of(b, 0)](c, b);
        } catch (const Exception& e) {
            c.pre = Core::Prefixes{};
            c.raise(e, static_cast<std::uint16_t>(ip));
        }
    }
}

bool Cpu::attend(Run& run) {
    Core& c = core_;
    if (c.leave) return true;
    // A REP string instruction that gave way to the bus goes on as the same instruction: the
    // passes so far count with the rest, unless an interrupt comes between.
    const bool counted = run.limits.instructions != 0;
    bool resuming = c.rep_resume;
    c.rep_resume = false;
    if (resuming && counted) --run.executed;
    const auto interrupted = [&] {
        if (resuming && counted) ++run.executed;
        resuming = false;
    };
    c.sync_flags();
    std::int64_t next = c.bus->reached(c.executed());
    while (c.halted) {
        if (run.limits.stop_at_hlt) {
            run.halted = true;
            return true;
        }
        if (c.r->flags & kIF) {
            const int vector = c.bus->acknowledge_interrupt();
            if (vector >= 0) {
                c.halted = false;
                c.spend(c.clocks->interrupt);
                c.interrupt(static_cast<std::uint8_t>(vector));
                if (c.leave) return true;
                next = c.bus->reached(c.executed());
                break;
            }
        }
        c.bus->halt(c.executed(), (c.r->flags & kIF) != 0);
        next = c.bus->reached(c.executed());
    }
    if (c.shadow) {
        // One instruction more before anything may interrupt.
        c.shadow = false;
        c.attend_at(c.executed() + 1);
        return false;
    }
    if (c.trap_armed) {
        // TF was set as the last instruction began: the single-step interrupt follows it.
        c.trap_armed = false;
        interrupted();
        c.interrupt(1);
        if (c.leave) return true;
    }
    if (c.r->flags & kIF) {
        const int vector = c.bus->acknowledge_interrupt();
        if (vector >= 0) {
            // An interrupted REP instruction resumes: the 286 from its first prefix, the 8086
            // from its last one, losing any before it (a segment override or the REP).
            if (resuming && !c.is286) c.r->ip = c.last_prefix_ip;
            interrupted();
            c.spend(c.clocks->interrupt);
            c.interrupt(static_cast<std::uint8_t>(vector));
            if (c.leave) return true;
            next = c.bus->reached(c.executed());
        }
    }
    c.attend_at(next);
    if (c.r->flags & kTF) {
        c.trap_armed = true;
        c.attend_at(std::min(c.deadline, c.executed() + 1));
    }
    return false;
}

void Cpu::trace() {
    Core& c = core_;
    c.sync_flags();
    const std::uint16_t cs = c.r->cs;
    const std::uint16_t ip = c.r->ip;
    const auto byte_at = [&](unsigned i) {
        return c.mem[c.phys(cs, static_cast<std::uint16_t>(ip + i))];
    };
    tracer_(*c.r, disassemble(c.model, byte_at, ip).text);
}

}  // namespace tsrdesk::cpu
