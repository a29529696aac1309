// Following the speaker as it sounds: numbered finished tones and the tone sounding now.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/tone_ports.h"

namespace tsrdesk::platform {
namespace {

void sound(Machine& m, std::uint16_t divisor, std::uint32_t passes) {
    const std::uint8_t before = speaker_on(m, divisor);
    m.busy_wait(passes);
    speaker_off(m, before);
}

TEST(SpeakerFollow, NumbersFinishedTonesAndShowsTheOneSounding) {
    Machine m;
    Speaker& s = m.speaker();
    EXPECT_EQ(s.finished_count(), 0u);
    EXPECT_FALSE(s.sounding_tone());
    sound(m, 0x0533, 1000);
    sound(m, 0x0140, 2000);
    ASSERT_EQ(s.finished_count(), 2u);
    EXPECT_EQ(s.finished_since(0), s.tones());
    ASSERT_EQ(s.finished_since(1).size(), 1u);
    EXPECT_EQ(s.finished_since(1)[0].divisor, 0x0140);
    EXPECT_TRUE(s.finished_since(2).empty());

    m.out8(0x61, m.in8(0x61) | 3);
    const PitClocks start = m.now();
    m.busy_wait(500);
    const auto now = s.sounding_tone();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->divisor, 0x0140);
    EXPECT_EQ(now->start + now->length, m.now());
    EXPECT_LE(now->start, start);
    m.out8(0x61, m.in8(0x61) & 0xFC);

    // Clearing the log keeps the numbering, so a follower never sees a tone twice.
    s.clear_log();
    EXPECT_EQ(s.finished_count(), 3u);
    EXPECT_TRUE(s.finished_since(0).empty());
    sound(m, 0x0533, 10);
    ASSERT_EQ(s.finished_since(3).size(), 1u);
    EXPECT_EQ(s.finished_since(0).size(), 1u);
}

}  // namespace
}  // namespace tsrdesk::platform
