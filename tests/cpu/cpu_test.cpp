// What the single-step cases cannot show: interrupts between instructions, a REP instruction
// broken off and resumed, HLT, A20, the hand-over to native routines and nested runs, the
// trap flag, the 286's system state, and the disassembler's text.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/disassembler.h"

namespace tsrdesk::cpu::testing {
namespace {

// A bus with one interrupt request that opens at a given clock count, native routines given
// as functions of the register file, and what an OUT does besides being recorded.
class ScriptBus : public Bus {
  public:
    ScriptBus() : memory_(kAddressSpaceBytes, 0) {}
    std::uint8_t* memory() override { return memory_.data(); }
    std::uint8_t in8(std::uint16_t) override { return 0xFF; }
    void out8(std::uint16_t port, std::uint8_t value) override {
        outs.push_back({port, value});
        if (on_out) on_out(port, value);
    }
    std::int64_t reached(std::int64_t clocks) override {
        now = std::max(now, clocks);
        return irq_open() ? clocks : irq_at;
    }
    int acknowledge_interrupt() override {
        if (!irq_open()) return -1;
        irq_taken = true;
        return irq_vector;
    }
    void halt(std::int64_t, bool interrupts_enabled) override {
        ++halts;
        if (!interrupts_enabled || irq_taken) throw std::runtime_error("halted for good");
        now = std::max(now, irq_at);
    }
    Landing land(std::uint32_t linear) override {
        for (auto& n : natives)
            if (n.linear == linear) {
                n.routine(*cpu->running());
                return n.result;
            }
        return Landing::Code;
    }
    [[noreturn]] void fault(const std::string& message) override {
        throw std::runtime_error(message);
    }

    void put(std::uint32_t at, std::initializer_list<std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes)
            memory_[at++] = b;
    }
    void set_vector(std::uint8_t n, std::uint16_t seg, std::uint16_t off) {
        put(4u * n, {static_cast<std::uint8_t>(off), static_cast<std::uint8_t>(off >> 8),
                     static_cast<std::uint8_t>(seg), static_cast<std::uint8_t>(seg >> 8)});
    }
    [[nodiscard]] std::uint8_t byte(std::uint32_t at) const { return memory_[at]; }
    [[nodiscard]] std::uint16_t word(std::uint32_t at) const {
        return static_cast<std::uint16_t>(memory_[at] | (memory_[at + 1] << 8));
    }
    [[nodiscard]] bool irq_open() const { return !irq_taken && now >= irq_at; }

    struct Native {
        std::uint32_t linear;
        std::function<void(Registers&)> routine;
        Landing result;
    };
    std::vector<Native> natives;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;
    std::function<void(std::uint16_t, std::uint8_t)> on_out;
    Cpu* cpu = nullptr;
    std::int64_t now = 0;
    std::int64_t irq_at = INT64_MAX;
    int irq_vector = 8;
    bool irq_taken = false;
    int halts = 0;

  private:
    std::vector<std::uint8_t> memory_;
};

// Code at 1000:0000, a stack at 3000:1000, an interrupt handler for vector 8 at 2000:0000
// that counts in 0000:0500 and returns.
struct Rig {
    explicit Rig(Model model) : cpu(model, bus) {
        bus.cpu = &cpu;
        regs.cs = 0x1000;
        regs.ss = 0x3000;
        regs.sp = 0x1000;
        regs.ds = regs.es = 0x4000;
        bus.set_vector(8, 0x2000, 0x0000);
        // inc word [0500h] via ES=0: push es; xor ax... kept simple: CS-relative counter.
        bus.put(0x20000, {0x2E, 0xFF, 0x06, 0x00, 0x01,  // inc word [cs:0100h]
                          0xCF});                        // iret
    }
    [[nodiscard]] std::uint16_t interrupts_taken() const { return bus.word(0x20100); }
    Cpu::Outcome step(std::uint64_t n) { return cpu.run(regs, Cpu::Limits{n, true}); }

    ScriptBus bus;
    Cpu cpu;
    Registers regs;
};

TEST(Interrupts, AreTakenBetweenInstructionsOnlyWithIfSetAndNotRightAfterSti) {
    Rig rig(Model::I80286);
    rig.bus.irq_at = 0;                  // open from the start
    rig.bus.put(0x10000, {0x40,          // inc ax (IF clear: no interrupt)
                          0xFB,          // sti
                          0x40,          // inc ax: still runs before the interrupt
                          0x40, 0xF4});  // inc ax; hlt
    rig.step(3);
    EXPECT_EQ(rig.regs.ax, 2);
    EXPECT_EQ(rig.interrupts_taken(), 0);
    rig.step(1);  // the interrupt comes before this instruction: the handler runs first
    EXPECT_EQ(rig.regs.cs, 0x2000) << "the interrupt is entered at the boundary";
    rig.step(10);
    EXPECT_EQ(rig.interrupts_taken(), 1);
    EXPECT_EQ(rig.regs.ax, 3);
}

TEST(Interrupts, WaitForTheInstructionAfterMovSsOrPopSs) {
    // nop; mov ss, ax / push ss; pop ss. The request opens while SS is loaded; the interrupt
    // comes only after the MOV SP that follows, so its frame lies on the new stack.
    for (const bool pop : {false, true}) {
        Rig rig(Model::I80286);
        rig.regs.ax = 0x3000;
        rig.regs.flags |= kIF;
        if (pop)
            rig.bus.put(0x10000, {0x16, 0x17});
        else
            rig.bus.put(0x10000, {0x90, 0x8E, 0xD0});
        const std::uint16_t next = pop ? 2 : 3;
        rig.bus.put(0x10000u + next, {0xBC, 0x00, 0x08, 0xF4});  // mov sp, 0800h; hlt
        rig.bus.irq_at = 4;  // after the first instruction's 3 clocks
        rig.cpu.run(rig.regs, Cpu::Limits{0, true});
        EXPECT_EQ(rig.interrupts_taken(), 1);
        EXPECT_EQ(rig.bus.word(0x30000 + 0x0800 - 6), next + 3) << "pushed IP: at the HLT";
    }
}

TEST(Interrupts, BreakARepInstructionOffAndItResumes) {
    // rep es: stosb, 1000 bytes; the 286 resumes the whole instruction, the 8086 only from
    // its last prefix, so that the REP is lost and one byte more is stored.
    for (const Model model : {Model::I80286, Model::I8086}) {
        Rig rig(model);
        rig.regs.flags |= kIF;
        rig.regs.cx = 1000;
        rig.regs.ax = 0x00AA;
        rig.bus.put(0x10000, {0xF3, 0x26, 0xAA, 0xF4});
        rig.bus.irq_at = 1500;
        rig.cpu.run(rig.regs, Cpu::Limits{0, true});
        EXPECT_EQ(rig.interrupts_taken(), 1) << model_name(model);
        if (model == Model::I80286) {
            EXPECT_EQ(rig.regs.cx, 0);
            EXPECT_EQ(rig.regs.di, 1000);
        } else {
            EXPECT_GT(rig.regs.cx, 0);
            EXPECT_EQ(rig.regs.di, 1000 - rig.regs.cx + 1);
        }
    }
}

TEST(Interrupts, ARepInstructionWithNothingPendingCountsAsOne) {
    Rig rig(Model::I80286);
    rig.regs.cx = 5000;
    rig.bus.put(0x10000, {0xF3, 0xAA, 0x40});  // rep stosb; inc ax
    const Cpu::Outcome out = rig.step(1);
    EXPECT_EQ(out.instructions, 1u);
    EXPECT_EQ(rig.regs.cx, 0);
    EXPECT_EQ(rig.regs.ip, 2);
}

TEST(Interrupts, ARepInstructionThatGaveWayEndsALimitedRunEvenWhenItOverwroteItself) {
    // rep stosb over its own bytes (ES:DI = CS:IP), storing INC AX: when it gives way to the
    // bus (every instruction attends once the request time has passed) the code it resumes at
    // is no longer a REP. The run still counts and ends at its limit.
    Rig rig(Model::I80286);
    rig.regs.es = 0x1000;
    rig.regs.cx = 2000;
    rig.regs.ax = 0x0040;
    rig.bus.put(0x10000, {0xF3, 0xAA});
    rig.bus.irq_at = 100;  // IF is clear: the request is never taken
    const Cpu::Outcome out = rig.step(50);
    EXPECT_TRUE(out.limit_reached);
    EXPECT_EQ(out.instructions, 50u);
    EXPECT_GT(rig.regs.cx, 0) << "the REP broke off";
    EXPECT_GT(rig.regs.ax, 0x0040) << "the INC AXs it left ran";
}

TEST(Strings, RepeatedMovesAndStoresGoPassByPass) {
    // Straight through memory or not, each pass sees what the passes before it wrote, and an
    // index that reaches its segment's end wraps inside the segment.
    struct Case {
        const char* what;
        std::initializer_list<std::uint8_t> code;
        std::uint16_t si, di, cx;
        std::uint32_t check_at;
        std::initializer_list<std::uint8_t> expect;
    };
    const Case cases[] = {
        {"rep movsb one byte behind its source repeats the byte",
         {0xF3, 0xA4},
         0,
         1,
         6,
         0x40000,
         {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0x00}},
        {"rep movsw one word behind its source repeats the word",
         {0xF3, 0xA5},
         0,
         2,
         3,
         0x40000,
         {0xAB, 0x00, 0xAB, 0x00, 0xAB, 0x00, 0xAB, 0x00, 0x00}},
        {"rep stosw past offset FFFEh wraps to the segment's start",
         {0xF3, 0xAB},
         0,
         0xFFFC,
         4,
         0x40000,
         {0x34, 0x12, 0x34, 0x12, 0x00}},
        {"std; rep movsb goes down from the last byte",
         {0xFD, 0xF3, 0xA4},
         2,
         4,
         3,
         0x40000,
         {0xAB, 0x00, 0xAB, 0x00, 0x00}},
    };
    for (const Case& t : cases) {
        for (const bool deadlines : {false, true}) {
            Rig rig(Model::I8086);
            rig.regs.si = t.si;
            rig.regs.di = t.di;
            rig.regs.cx = t.cx;
            rig.regs.ax = 0x1234;
            rig.bus.put(0x40000, {0xAB});
            rig.bus.put(0x10000, t.code);
            rig.bus.put(0x10000u + static_cast<std::uint32_t>(t.code.size()), {0xF4});
            if (deadlines) rig.bus.irq_at = 20;  // the bus attended between passes
            rig.cpu.run(rig.regs, Cpu::Limits{0, true});
            std::uint32_t at = t.check_at;
            for (const std::uint8_t want : t.expect) {
                EXPECT_EQ(rig.bus.byte(at), want) << t.what << " at " << hex(at, 5);
                ++at;
            }
            EXPECT_EQ(rig.regs.cx, 0) << t.what;
        }
    }
}

TEST(CodeWindow, FollowsTheA20GateTheWatchedAddressesAndTheCodeWritingItself) {
    Rig rig(Model::I80286);
    // OUT 92h sets the A20 gate from AL's bit 1; OUT 80h makes 1000:0100 a native routine.
    rig.bus.on_out = [&](std::uint16_t port, std::uint8_t value) {
        if (port == 0x92) rig.cpu.set_a20((value & 2) != 0);
        if (port == 0x80) rig.cpu.watch(0x10100, true);
    };
    rig.bus.natives.push_back({0x10100,
                               [&](Registers& r) {
                                   r.dx = 0x0077;
                                   r.ip = rig.bus.word(0x30000 + r.sp);  // RET
                                   r.sp = static_cast<std::uint16_t>(r.sp + 2);
                               },
                               Landing::Ran});
    // FFFF:0020 is 10000:0010 with A20 on and 0000:0010 with it off: the code turns the gate
    // off and goes on in the low copy, which jumps to 1000:0000.
    rig.cpu.set_a20(true);
    const std::initializer_list<std::uint8_t> gate = {0xB0, 0x00, 0xE6, 0x92};  // mov al, 0; out
    rig.bus.put(0x100010, gate);
    rig.bus.put(0x100014, {0x40, 0xF4});  // inc ax; hlt: not reached
    rig.bus.put(0x00010, gate);
    rig.bus.put(0x00014, {0xEA, 0x00, 0x00, 0x00, 0x10});  // jmp 1000:0000
    // There: make 1000:0100 native, call it near; write INC BX over the INC AX that follows.
    rig.bus.put(0x10000, {0xE6, 0x80,                          // out 80h, al
                          0xE8, 0xFB, 0x00,                    // call 0100h
                          0x2E, 0xC6, 0x06, 0x0B, 0x00, 0x43,  // mov byte [cs:000Bh], 43h
                          0x40,                                // inc ax (become inc bx)
                          0xF4});
    rig.regs.cs = 0xFFFF;
    rig.regs.ip = 0x0020;
    rig.regs.ax = 0;
    rig.step(20);
    EXPECT_FALSE(rig.cpu.a20());
    EXPECT_EQ(rig.regs.cs, 0x1000) << "ran on in the low copy";
    EXPECT_EQ(rig.regs.ip, 0x000D);
    EXPECT_EQ(rig.regs.dx, 0x0077) << "the near call found the routine watched meanwhile";
    EXPECT_EQ(rig.regs.bx, 1) << "the rewritten instruction ran as written";
    EXPECT_EQ(rig.regs.ax, 0);
}

TEST(Halt, WaitsForTheInterruptAndGoesOnAfterIt) {
    Rig rig(Model::I8088);
    rig.regs.flags |= kIF;
    rig.bus.put(0x10000, {0xF4, 0x40, 0xFA, 0xF4});  // hlt; inc ax; cli; hlt
    rig.bus.irq_at = 100000;
    EXPECT_THROW(rig.cpu.run(rig.regs), std::runtime_error);  // the last HLT: nothing wakes it
    EXPECT_EQ(rig.interrupts_taken(), 1);
    EXPECT_EQ(rig.regs.ax, 1);
    EXPECT_GE(rig.bus.now, 100000);
}

TEST(A20, OffWrapsAtOneMegabyteOnWidensToTheHighMemory) {
    for (const bool on : {false, true}) {
        Rig rig(Model::I80286);
        rig.cpu.set_a20(on);
        rig.regs.ax = 0xFFFF;
        rig.regs.ds = 0xFFFF;
        rig.bus.put(0x10000, {0xA3, 0x10, 0x00, 0xF4});  // mov [0010h], ax
        rig.cpu.run(rig.regs, Cpu::Limits{0, true});
        EXPECT_EQ(rig.bus.word(0x000000), on ? 0 : 0xFFFF);
        EXPECT_EQ(rig.bus.word(0x100000), on ? 0xFFFF : 0);
    }
}

TEST(Natives, RunWhereControlLandsAndTheRunEndsWhereTheyLeave) {
    Rig rig(Model::I80286);
    // A native routine at 5000:0000 reached by CALL FAR: it sets AX and returns as RETF.
    rig.bus.natives.push_back({0x50000,
                               [&](Registers& r) {
                                   r.ax = 0x4242;
                                   r.ip = rig.bus.word(0x30000 + r.sp);
                                   r.cs = rig.bus.word(0x30000 + r.sp + 2);
                                   r.sp = static_cast<std::uint16_t>(r.sp + 4);
                               },
                               Landing::Ran});
    rig.cpu.watch(0x50000, true);
    // The code returns with RETF to 6000:0000, which stands for its native caller.
    rig.bus.natives.push_back({0x60000, [](Registers&) {}, Landing::Leave});
    rig.cpu.watch(0x60000, true);
    rig.regs.sp = 0x0FFC;
    rig.bus.put(0x30FFC, {0x00, 0x00, 0x00, 0x60});
    rig.bus.put(0x10000, {0x9A, 0x00, 0x00, 0x00, 0x50,  // call 5000:0000
                          0x40,                          // inc ax
                          0xCB});                        // retf
    rig.cpu.run(rig.regs);
    EXPECT_EQ(rig.regs.ax, 0x4243);
    EXPECT_EQ(rig.regs.cs, 0x6000);
    EXPECT_EQ(rig.regs.sp, 0x1000);
}

TEST(Natives, MayRunMachineCodeOfTheirOwnNestedOnAnyRegisterFile) {
    Rig rig(Model::I80286);
    int depth = 0;
    // INT 40h is native; it runs the machine code at 7000:0000 on a register file of its own,
    // which calls INT 40h again, twice deep.
    rig.bus.set_vector(0x40, 0x5000, 0x0000);
    rig.bus.put(0x70000, {0x43,        // inc bx
                          0xCD, 0x40,  // int 40h
                          0xCB});      // retf
    rig.bus.natives.push_back({0x60000, [](Registers&) {}, Landing::Leave});
    rig.cpu.watch(0x60000, true);
    rig.bus.natives.push_back({0x50000,
                               [&](Registers& r) {
                                   ++depth;
                                   if (depth < 3) {
                                       Registers inner = r;
                                       inner.cs = 0x7000;
                                       inner.ip = 0;
                                       inner.sp = static_cast<std::uint16_t>(inner.sp - 0x100);
                                       // The return address 6000:0000 stands for this routine.
                                       rig.bus.put(0x30000u + inner.sp, {0, 0, 0, 0x60});
                                       rig.cpu.run(inner);
                                       r.bx = inner.bx;
                                   }
                                   // Return as IRET does.
                                   r.ip = rig.bus.word(0x30000 + r.sp);
                                   r.cs = rig.bus.word(0x30000 + r.sp + 2);
                                   r.flags = rig.bus.word(0x30000 + r.sp + 4);
                                   r.sp = static_cast<std::uint16_t>(r.sp + 6);
                               },
                               Landing::Ran});
    rig.cpu.watch(0x50000, true);
    rig.bus.put(0x10000, {0xCD, 0x40, 0x40, 0xF4});  // int 40h; inc ax; hlt
    rig.cpu.run(rig.regs, Cpu::Limits{0, true});
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(rig.regs.bx, 2);
    EXPECT_EQ(rig.regs.ax, 1);
    EXPECT_EQ(rig.regs.sp, 0x1000);
}

TEST(Trap, RaisesInterrupt1AfterEachInstruction) {
    Rig rig(Model::I8086);
    rig.bus.set_vector(1, 0x2000, 0x0000);
    rig.regs.flags |= kTF;
    rig.bus.put(0x10000, {0x40, 0x40, 0xF4});
    rig.step(2);  // inc ax, then the trap's handler's first instruction
    EXPECT_EQ(rig.regs.ax, 1);
    EXPECT_EQ(rig.regs.cs, 0x2000);
    EXPECT_EQ(rig.bus.word(0x30000 + 0x1000 - 6), 1) << "the trap follows the first INC";
}

TEST(System286, LidtMovesTheVectorsAndProtectedModeIsAFault) {
    Rig rig(Model::I80286);
    // lidt [0000h] with limit 03FFh and base 080000h; then int 8 finds its vector there.
    rig.bus.put(0x40000, {0xFF, 0x03, 0x00, 0x00, 0x08, 0x00});
    rig.bus.put(0x80020, {0x00, 0x00, 0x00, 0x20});
    rig.bus.put(0x10000, {0x0F, 0x01, 0x1E, 0x00, 0x00, 0xCD, 0x08, 0xF4});
    rig.bus.set_vector(8, 0xDEAD, 0x0000);
    rig.cpu.run(rig.regs, Cpu::Limits{0, true});
    EXPECT_EQ(rig.cpu.idt_base(), 0x080000u);
    EXPECT_EQ(rig.interrupts_taken(), 1);

    Rig pe(Model::I80286);
    pe.regs.ax = 1;
    pe.bus.put(0x10000, {0x0F, 0x01, 0xF0});  // lmsw ax
    try {
        pe.cpu.run(pe.regs);
        FAIL() << "LMSW setting PE ran on";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("LMSW sets PE"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1000:0000"), std::string::npos) << e.what();
    }
}

TEST(Disassembler, PrintsIntelSyntax) {
    struct Case {
        Model model;
        std::vector<std::uint8_t> bytes;
        std::uint16_t ip;
        const char* text;
    };
    const Case cases[] = {
        {Model::I8086, {0x00, 0xE1}, 0, "add cl, ah"},
        {Model::I8086, {0x00, 0x26, 0xB6, 0xB7}, 0, "add byte [ds:B7B6h], ah"},
        {Model::I8086, {0xF7, 0x74, 0xC7}, 0, "div word [ds:si-39h]"},
        {Model::I8086, {0x26, 0x80, 0x83, 0xD4, 0xE0, 0x70}, 0, "add byte [es:bp+di-1F2Ch], 70h"},
        {Model::I8086, {0x83, 0xC2, 0xE3}, 0, "add dx, FFE3h"},
        {Model::I8086, {0x2E, 0xF2, 0xA6}, 0, "cs repne cmpsb"},
        {Model::I8086, {0x9A, 0x02, 0x7C, 0x58, 0x35}, 0, "callf 3558h:7C02h"},
        {Model::I8086, {0xC4, 0x5A, 0x3B}, 0, "les bx, dword [ss:bp+si+3Bh]"},
        {Model::I8086, {0xEB, 0xFE}, 0x0100, "jmp 0100h"},
        {Model::I8086, {0xE2, 0xFE}, 0x0100, "loop 0100h"},
        {Model::I8086, {0x60, 0x10}, 0x0000, "jo 0012h"},
        {Model::I80286, {0x60}, 0, "pusha"},
        {Model::I80286, {0x6B, 0xD6, 0xD6}, 0, "imul dx, si, FFD6h"},
        {Model::I80286, {0xC8, 0x10, 0x00, 0x01}, 0, "enter 10h, 1h"},
        {Model::I80286, {0x0F, 0x01, 0xE0}, 0, "smsw ax"},
        {Model::I80286, {0x0F, 0xFF}, 0, "(bad)"},
        {Model::I80286, {0x8F, 0xC8}, 0, "(bad)"},
        {Model::I80286, {0xF6, 0x46, 0x30, 0x75}, 0, "test byte [ss:bp+30h], 75h"},
    };
    for (const Case& c : cases) {
        const Disassembly d = disassemble(
            c.model, [&](unsigned i) { return i < c.bytes.size() ? c.bytes[i] : 0; }, c.ip);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.length, c.bytes.size()) << c.text;
    }
}

}  // namespace
}  // namespace tsrdesk::cpu::testing
