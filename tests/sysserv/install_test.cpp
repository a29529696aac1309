// Installation: vectors, signature, SettingsBlock, SystemDataBlock, resident size, two copies.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "sysserv_fixture.h"

namespace tsrdesk::sysserv {
namespace {

using testing::SysservMachine;
using namespace platform;

TEST(Install, Vector61HasTheSignatureBelowItsEntry) {
    SysservMachine s;
    const FarPtr v = s.machine.vector(0x61);
    EXPECT_EQ(v.segment, s.psp);
    EXPECT_EQ(s.machine.memory().read_string(v.plus(-6), 6), "ZEM DS");
}

TEST(Install, SettingsBlockHoldsItsInitialValues) {
    SysservMachine s;
    const SegmentView d = s.data();
    EXPECT_EQ(d.get(layout::optionFlags), 0x00);
    EXPECT_EQ(d.get(layout::deviceFlags), 0x00);
    EXPECT_EQ(d.get(layout::setting0E), 0x01);
    EXPECT_EQ(d.get(layout::setting23Low), 0x01);
    EXPECT_EQ(d.get(layout::setting23High), 0x01);
    EXPECT_EQ(d.get(layout::setting18), 0x0000);
    EXPECT_EQ(s.machine.memory().read_string(d.at(layout::kIndicatorLetters), 11), "NUMCAPSCINS");
    EXPECT_EQ(d.get(layout::videoSegment), 0x0000);
    EXPECT_EQ(d.get(layout::statusEnabled), 0x00);
    // The indicator table names its letters by their place in "NUMCAPSCINS".
    for (int i = 0; i < 4; ++i) {
        const auto row = static_cast<std::uint16_t>(layout::kIndicatorTable + 6 * i);
        const std::uint16_t letter =
            d.get(Field<std::uint16_t>{static_cast<std::uint16_t>(row + 2)});
        EXPECT_EQ(s.machine.memory().read8(d.at(letter)), "NCSI"[i]);
    }
}

TEST(Install, TimerHookChainsToThePreviousHandler) {
    Machine m;
    const FarPtr bios_timer = m.vector(0x08);
    const std::uint16_t psp = m.load(std::make_unique<SysServ>()).psp;
    const SegmentView d = m.segment(psp);
    EXPECT_EQ((FarPtr{d.get(layout::oldTimerSegment), d.get(layout::oldTimerOffset)}), bios_timer);
    EXPECT_EQ(m.vector(0x08), (FarPtr{psp, layout::kTimerHookEntry}));
    int user_ticks = 0;
    m.set_vector(0x1C, m.add_host_routine([&](Machine&, Registers&) { ++user_ticks; }));
    const std::uint32_t ticks = m.memory().read32(FarPtr{0x40, 0x6C});
    m.idle(std::chrono::seconds(10));
    EXPECT_EQ(m.memory().read32(FarPtr{0x40, 0x6C}) - ticks, 182u);
    EXPECT_EQ(user_ticks, 182);
}

TEST(Install, SystemDataBlockFollowsTheImageAndStaysResident) {
    SysservMachine s;
    const Registers r = s.call(0x2200);
    EXPECT_EQ(r.ax, r.ds);
    EXPECT_EQ(r.ax, s.psp + layout::kSystemDataParagraph);
    EXPECT_EQ(s.machine.memory().read_string(FarPtr{r.ds, 0x10F}, 7), "WDEACSZ");
    EXPECT_EQ(s.machine.memory().read16(FarPtr{r.ds, 0x116}), 0);
    EXPECT_EQ(s.machine.memory().read16(FarPtr{r.ds, 0x118}), 0);
    std::vector<MemoryArena::Block> blocks;
    ASSERT_EQ(s.machine.dos().arena().blocks(blocks), MemoryArena::Error::None);
    EXPECT_EQ(blocks[0].segment, s.psp);
    EXPECT_EQ(blocks[0].name, "SYSSERV");
    // Kept from the PSP to the end of the 120h-byte SystemDataBlock.
    EXPECT_EQ(blocks[0].segment + blocks[0].paragraphs, r.ds + 0x12);
}

TEST(Install, SecondCopyTakesOverVector61AndChainsTheFirstCopysHook) {
    SysservMachine s;
    const std::uint16_t second = s.machine.load(std::make_unique<SysServ>()).psp;
    EXPECT_NE(second, s.psp);
    EXPECT_EQ(s.machine.vector(0x61).segment, second);
    EXPECT_EQ(s.machine.segment(second).get(layout::oldTimerSegment), s.psp);
    // Settings now live in the second copy.
    s.call([](Registers& r) {
        r.ax = 0x0E01;
        r.dx = 0x0042;
    });
    EXPECT_EQ(s.machine.segment(second).get(layout::setting0E), 0x42);
    EXPECT_EQ(s.data().get(layout::setting0E), 0x01);
    const std::uint32_t ticks = s.machine.memory().read32(FarPtr{0x40, 0x6C});
    s.machine.idle(std::chrono::seconds(1));
    EXPECT_EQ(s.machine.memory().read32(FarPtr{0x40, 0x6C}) - ticks, 18u)
        << "each tick counted once";
}

}  // namespace
}  // namespace tsrdesk::sysserv
