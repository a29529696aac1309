// DOS: vectors, memory blocks, the loader and staying resident.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

TEST(DosVectors, SetAndGet) {
    Machine m;
    call_int(m, 0x21, [](Registers& r) {
        r.ax = 0x2561;
        r.ds = 0x1234;
        r.dx = 0x5678;
    });
    EXPECT_EQ(m.vector(0x61), (FarPtr{0x1234, 0x5678}));
    const Registers r = call_int(m, 0x21, 0x3508);
    EXPECT_EQ((FarPtr{r.es, r.bx}), m.vector(0x08));
    EXPECT_EQ(r.es, 0xF000);
}

Registers dos_memory(Machine& m, std::uint16_t ax, std::uint16_t bx, std::uint16_t es = 0) {
    return call_int(m, 0x21, [&](Registers& r) {
        r.ax = ax;
        r.bx = bx;
        r.es = es;
    });
}

TEST(DosMemory, AllocateResizeAndFreeReportErrorsInCarryAndAx) {
    Machine m;
    const Registers a = dos_memory(m, 0x4800, 0x100);
    ASSERT_FALSE(a.flag(Flag::Carry));
    const Registers b = dos_memory(m, 0x4800, 0x100);
    EXPECT_EQ(b.ax, a.ax + 0x101) << "a header paragraph between blocks";

    const Registers too_big = dos_memory(m, 0x4800, 0xFFFF);
    EXPECT_TRUE(too_big.flag(Flag::Carry));
    EXPECT_EQ(too_big.ax, 8);
    EXPECT_GT(too_big.bx, 0x9000);

    const Registers grow_blocked = dos_memory(m, 0x4A00, 0x200, a.ax);
    EXPECT_TRUE(grow_blocked.flag(Flag::Carry));
    EXPECT_EQ(grow_blocked.bx, 0x100) << "b sits right after a";
    EXPECT_FALSE(dos_memory(m, 0x4900, 0, b.ax).flag(Flag::Carry));
    EXPECT_FALSE(dos_memory(m, 0x4A00, 0x200, a.ax).flag(Flag::Carry)) << "room after b is freed";

    const Registers twice = dos_memory(m, 0x4900, 0, b.ax);
    EXPECT_TRUE(twice.flag(Flag::Carry)) << "b is gone (merged into a's growth)";
    EXPECT_EQ(twice.ax, 9);
    EXPECT_TRUE(dos_memory(m, 0x4900, 0, 0x1234).flag(Flag::Carry));
}

TEST(DosMemory, DamagedArenaIsReportedNotFollowed) {
    Machine m;
    const Registers a = dos_memory(m, 0x4800, 0x10);
    m.memory().write8(FarPtr{static_cast<std::uint16_t>(a.ax + 0x10), 0}, 0x00);  // next header
    const Registers r = dos_memory(m, 0x4800, 0x10);
    EXPECT_TRUE(r.flag(Flag::Carry));
    EXPECT_EQ(r.ax, 7);
    m.memory().write8(FarPtr{memory_map::kFirstMemoryBlock, 0}, 'M');
    m.memory().write16(FarPtr{memory_map::kFirstMemoryBlock, 3}, 0xFFFF);  // runs past 640 KiB
    EXPECT_EQ(dos_memory(m, 0x4800, 1).ax, 7);
}

TEST(DosMemory, FreeingABlockDropsItsRoutines) {
    Machine m;
    const Registers a = dos_memory(m, 0x4800, 0x10);
    const FarPtr inside{a.ax, 0x20};
    m.add_routine(inside, [](Machine&, Registers&) {});
    dos_memory(m, 0x4900, 0, a.ax);
    EXPECT_FALSE(m.has_routine(inside));
}

// A resident program in the making: a handler on INT 6Fh at offset 0110h of its PSP
// segment, a buffer beyond what it keeps.
class ToyResident : public Program {
  public:
    explicit ToyResident(std::uint16_t keep) : keep_(keep) {}
    std::string name() const override { return "TOYRES"; }
    std::vector<std::uint8_t> image() const override {
        return std::vector<std::uint8_t>(0x300, 0x90);
    }
    void start(Machine& m, Registers& r) override {
        entry = r;
        m.add_routine(FarPtr{r.cs, 0x0110}, [](Machine&, Registers& rr) { rr.ax = 0x4242; });
        m.add_routine(FarPtr{r.cs, 0x0380}, [](Machine&, Registers&) {});
        Registers v = r;
        v.ax = 0x256F;
        v.dx = 0x0110;
        m.interrupt(0x21, v);
        Registers keep = r;
        keep.ax = 0x3100;
        keep.dx = keep_;
        m.interrupt(0x21, keep);
        ADD_FAILURE() << "keep resident returned";
    }
    Registers entry;

  private:
    std::uint16_t keep_;
};

TEST(Loader, StartsLikeDosAndKeepsTheParagraphsAsked) {
    Machine m;
    auto program = std::make_unique<ToyResident>(0x0030);
    ToyResident& toy = *program;
    const ProgramResult result = m.load(std::move(program));
    EXPECT_TRUE(result.resident);
    EXPECT_EQ(result.paragraphs_kept, 0x30);
    const std::uint16_t psp = result.psp;
    EXPECT_EQ(toy.entry.cs, psp);
    EXPECT_EQ(toy.entry.ds, psp);
    EXPECT_EQ(toy.entry.ss, psp);
    EXPECT_EQ(toy.entry.ip, 0x0100);
    EXPECT_EQ(toy.entry.sp, 0xFFFE);
    EXPECT_EQ(m.memory().read16(FarPtr{psp, 0xFFFE}), 0) << "a RET goes to PSP:0000, INT 20h";
    EXPECT_EQ(m.memory().read16(FarPtr{psp, 0}), 0x20CD);
    EXPECT_EQ(m.memory().read8(FarPtr{psp, 0x100}), 0x90);

    std::vector<MemoryArena::Block> blocks;
    ASSERT_EQ(m.dos().arena().blocks(blocks), MemoryArena::Error::None);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].segment, psp);
    EXPECT_EQ(blocks[0].paragraphs, 0x30);
    EXPECT_EQ(blocks[0].owner, psp);
    EXPECT_EQ(blocks[0].name, "TOYRES");
    EXPECT_EQ(blocks[1].owner, MemoryArena::kOwnerFree);

    EXPECT_EQ(call_int(m, 0x6F, 0x0000).ax, 0x4242) << "the handler stays";
    EXPECT_FALSE(m.has_routine(FarPtr{psp, 0x0380})) << "outside the kept memory";
}

TEST(Loader, TerminateFreesTheProgramAndAReturnEndsIt) {
    class Quitter : public Program {
      public:
        std::string name() const override { return "QUIT"; }
        std::vector<std::uint8_t> image() const override { return {0xC3}; }
        void start(Machine& m, Registers& r) override {
            Registers mem = r;
            mem.ax = 0x4800;
            mem.bx = 0x20;
            m.interrupt(0x21, mem);
            Registers quit = r;
            quit.ax = 0x4C07;
            m.interrupt(0x21, quit);
        }
    };
    class Returner : public Program {
      public:
        std::string name() const override { return "RET"; }
        std::vector<std::uint8_t> image() const override { return {0xC3}; }
        void start(Machine&, Registers&) override {}
    };
    Machine m;
    const std::uint16_t before = m.dos().arena().largest_free();
    const ProgramResult quit = m.load(std::make_unique<Quitter>());
    EXPECT_FALSE(quit.resident);
    EXPECT_EQ(quit.exit_code, 7);
    EXPECT_EQ(m.dos().arena().largest_free(), before);
    const ProgramResult ret = m.load(std::make_unique<Returner>());
    EXPECT_EQ(ret.exit_code, 0);
    EXPECT_EQ(m.dos().arena().largest_free(), before);
}

TEST(Loader, AProgramThatFaultsOnItsWayInGivesItsMemoryBack) {
    class Faulty : public Program {
      public:
        std::string name() const override { return "FAULTY"; }
        std::vector<std::uint8_t> image() const override { return {0x90}; }
        void start(Machine& m, Registers& r) override {
            m.add_routine(FarPtr{r.cs, 0x200}, [](Machine&, Registers&) {});
            Registers call = r;
            m.interrupt(0x66, call);  // nothing serves INT 66h
        }
    };
    Machine m;
    const std::uint16_t before = m.dos().arena().largest_free();
    try {
        m.load(std::make_unique<Faulty>());
        FAIL() << "expected a fault";
    } catch (const MachineFault& e) {
        EXPECT_NE(std::string(e.what()).find("load the program that serves it"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(m.dos().arena().largest_free(), before);
    EXPECT_EQ(m.dos().current_psp(), 0);
    EXPECT_EQ(m.nesting_depth(), 0);
}

TEST(Loader, TerminateWithNoProgramRunningIsAFault) {
    Machine m;
    EXPECT_THROW(call_int(m, 0x21, 0x4C00), MachineFault);
    EXPECT_EQ(m.nesting_depth(), 0);
}

}  // namespace
}  // namespace tsrdesk::platform
