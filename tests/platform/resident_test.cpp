// A resident program built from the platform's pieces: installation, signature, dispatch
// through the table in its image, and a hook that passes the interrupt on.
#include "platform/resident.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

// INT 66h with functions 00h-02h, of which only 00h has a service; it keeps SI and BP.
constexpr resident::Dispatcher kDispatch{
    .entry = 0x120,
    .table = 0x110,
    .functions = 3,
    .no_service = 0x124,
    .services = 0x130,
    .kept = resident::kKeepSi | resident::kKeepBp,
};
// Where the hook of INT 1Ch keeps the handler it replaced.
constexpr resident::SavedVector kOldTick{Field<std::uint16_t>{0x104}, Field<std::uint16_t>{0x106}};
constexpr std::uint16_t kTickHook = 0x128;
constexpr std::uint16_t kHooked = 0x108;  // counts the hook's runs
constexpr std::uint16_t kImageEnd = 0x140;

void scribble(Machine&, Registers& r) {
    r.ax = 0xAAAA;
    r.si = r.di = r.bp = 0x5555;
}

void tick_hook(Machine& m, Registers& r) {
    resident::chain_saved(m, r, kOldTick);
    const SegmentView data = m.segment(r.cs);
    data.set(Field<std::uint8_t>{kHooked},
             static_cast<std::uint8_t>(data.get(Field<std::uint8_t>{kHooked}) + 1));
}

constexpr std::array kServices = {resident::Service{0x00, scribble}};

class Tiny : public Program {
  public:
    [[nodiscard]] std::string name() const override { return "TINY"; }
    [[nodiscard]] std::vector<std::uint8_t> image() const override {
        ProgramImage image = resident::new_image(kImageEnd);
        resident::build_dispatcher(image, kDispatch, kServices);
        resident::put_signature(image, kDispatch.entry, "ZEM TT");
        return image.bytes();
    }
    void start(Machine& m, Registers& regs) override {
        resident::add_dispatcher<kDispatch>(m, regs.cs, kServices);
        m.add_routine(FarPtr{regs.cs, kTickHook}, tick_hook);
        resident::set_vector(m, regs, 0x66, FarPtr{regs.cs, kDispatch.entry});
        resident::hook_vector(m, regs, 0x1C, kTickHook, kOldTick);
        resident::keep_resident(m, regs, kImageEnd / 16);
    }
};

Registers call66(Machine& m, std::uint16_t ax) {
    return call_int(m, 0x66, [ax](Registers& r) {
        r.ax = ax;
        r.si = 0x1111;
        r.di = 0x2222;
        r.bp = 0x3333;
    });
}

TEST(Resident, InstallsAndDispatchesThroughTheTableInItsImage) {
    Machine m;
    const ProgramResult loaded = m.load(std::make_unique<Tiny>());
    EXPECT_TRUE(loaded.resident);
    EXPECT_EQ(loaded.paragraphs_kept, kImageEnd / 16);
    const FarPtr v = m.vector(0x66);
    EXPECT_EQ(v, (FarPtr{loaded.psp, kDispatch.entry}));
    EXPECT_EQ(m.memory().read_string(v.plus(-6), 6), "ZEM TT");
    EXPECT_EQ(m.memory().read16(FarPtr{loaded.psp, 0x110}), kDispatch.service_entry(0));
    EXPECT_EQ(m.memory().read16(FarPtr{loaded.psp, 0x112}), kDispatch.no_service);

    const Registers served = call66(m, 0x0000);
    EXPECT_EQ(served.ax, 0xAAAA);
    EXPECT_EQ(served.si, 0x1111) << "kept";
    EXPECT_EQ(served.bp, 0x3333) << "kept";
    EXPECT_EQ(served.di, 0x5555) << "not kept";
    for (const std::uint16_t ax : {0x0100, 0x0200, 0x0300, 0xFF00}) {
        const Registers r = call66(m, ax);
        EXPECT_EQ(r.ax, ax) << std::hex << ax;
        EXPECT_EQ(r.di, 0x2222) << std::hex << ax;
    }

    // The table in memory decides: function 01h patched to the service's code reaches it.
    m.memory().write16(FarPtr{loaded.psp, 0x112}, kDispatch.service_entry(0));
    EXPECT_EQ(call66(m, 0x0100).ax, 0xAAAA);
}

TEST(Resident, HookKeepsTheVectorItReplacesAndChainsToIt) {
    Machine m;
    int before = 0;
    const FarPtr previous = m.add_host_routine([&](Machine&, Registers&) { ++before; });
    m.set_vector(0x1C, previous);
    const std::uint16_t psp = m.load(std::make_unique<Tiny>()).psp;
    const SegmentView data = m.segment(psp);
    EXPECT_EQ((FarPtr{data.get(kOldTick.segment), data.get(kOldTick.offset)}), previous);
    EXPECT_EQ(m.vector(0x1C), (FarPtr{psp, kTickHook}));
    call_int(m, 0x1C, 0);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(data.get(Field<std::uint8_t>{kHooked}), 1);
}

}  // namespace
}  // namespace tsrdesk::platform
