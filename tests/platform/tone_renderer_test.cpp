// The speaker's sound as samples and as WAV files: square waves at the tone's frequency,
// silences cut or kept whole, clicks, phase across pieces, and the file's header.
#include <gtest/gtest.h>

#include "platform/tone_renderer.h"
#include "platform/wav_writer.h"

namespace tsrdesk::platform {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = kDefaultSampleRateHz;

std::size_t samples_for(std::chrono::duration<double> d) {
    return static_cast<std::size_t>(d.count() * kRate + 0.5);
}

TEST(ToneRenderer, SquareWavesAndSilenceCutToItsLimit) {
    ToneRenderer renderer(to_pit_clocks(1s));
    std::vector<std::int16_t> out;
    // 1193182 / 1193 is about 1000 Hz: a period of 44 samples, high then low.
    const Tone first{to_pit_clocks(10s), to_pit_clocks(100ms), 1193};
    const Tone second{to_pit_clocks(10.5s), to_pit_clocks(50ms), 1193};
    const Tone third{to_pit_clocks(20s), to_pit_clocks(50ms), 1193};
    renderer.advance({first, second, third}, std::nullopt, to_pit_clocks(30s), out);
    // Nothing before the first tone; the half second between the first two kept; the nine and
    // a half seconds before the third cut to one; one second of silence after the last.
    EXPECT_NEAR(static_cast<double>(out.size()),
                static_cast<double>(samples_for(0.1s + 0.4s + 0.05s + 1s + 0.05s + 1s)), 3);
    EXPECT_GT(out[0], 0);
    EXPECT_GT(out[21], 0);
    EXPECT_LT(out[23], 0);
    EXPECT_GT(out[45], 0);
    EXPECT_EQ(out[samples_for(0.2s)], 0) << "silence between the tones";
    EXPECT_TRUE(renderer.idle());
}

TEST(ToneRenderer, ToneRenderedInPiecesKeepsItsPhaseAndLength) {
    const Tone tone{to_pit_clocks(1s), to_pit_clocks(200ms), 2711};  // about 440 Hz
    std::vector<std::int16_t> whole;
    ToneRenderer at_once(to_pit_clocks(1s));
    at_once.advance({tone}, std::nullopt, tone.start + tone.length, whole);

    std::vector<std::int16_t> pieces;
    ToneRenderer step_by_step(to_pit_clocks(1s));
    for (auto t = tone.start; t < tone.start + tone.length; t += to_pit_clocks(7ms)) {
        Tone so_far = tone;
        so_far.length = t - tone.start;
        step_by_step.advance({}, so_far, t, pieces);
    }
    step_by_step.advance({tone}, std::nullopt, tone.start + tone.length, pieces);
    EXPECT_EQ(pieces, whole);
    EXPECT_FALSE(step_by_step.idle()) << "the silence after it has only begun";
}

TEST(ToneRenderer, ClickIsHeard) {
    ToneRenderer renderer(to_pit_clocks(1s));
    std::vector<std::int16_t> out;
    renderer.advance({Tone{to_pit_clocks(1s), PitClocks{2}, 0x0533}}, std::nullopt,
                     to_pit_clocks(1s), out);
    EXPECT_GE(out.size(), 20u);
    EXPECT_GT(out.front(), 0);
}

TEST(Wav, SquareWaveAtTheToneFrequency) {
    const std::vector<Tone> tones = {
        {PitClocks{0}, to_pit_clocks(std::chrono::milliseconds(100)), 0x0533}};
    const auto bytes =
        render_wav(tones, PitClocks{0}, to_pit_clocks(std::chrono::milliseconds(200)), {8000, 8});
    ASSERT_EQ(bytes.size(), 44u + 1600u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
    int changes = 0;
    for (std::size_t i = 45; i < 44 + 800; ++i)
        changes += bytes[i] != bytes[i - 1];
    EXPECT_NEAR(changes / 2.0 / 0.1, 896.5, 15) << "cycles per second";
    for (std::size_t i = 44 + 801; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 128) << "silence";
    const auto sixteen =
        render_wav(tones, PitClocks{0}, to_pit_clocks(std::chrono::milliseconds(200)));
    EXPECT_EQ(sixteen.size(), 44u + 2u * 8820u);
    EXPECT_THROW(render_wav(tones, PitClocks{0}, PitClocks{100}, {44100, 12}),
                 std::invalid_argument);
}

TEST(Wav, StretchKeptWholeWithAClickInItsPlace) {
    // A click of two clocks half way through a second of silence: one sample, at its place,
    // and the stretch as long as it was.
    const std::vector<Tone> tones = {{to_pit_clocks(500ms), PitClocks{2}, 0x0533}};
    const auto bytes = render_wav(tones, PitClocks{0}, to_pit_clocks(1s), {8000, 8});
    ASSERT_EQ(bytes.size(), 44u + 8000u);
    for (std::size_t i = 44; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], i == 44 + 4000 ? 192 : 128) << "sample " << i - 44;
}

TEST(Wav, UnwritablePathIsAClearError) {
    try {
        write_wav("/nonexistent-dir/out.wav", {}, PitClocks{0}, PitClocks{1000});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/out.wav"), std::string::npos);
    }
}

}  // namespace
}  // namespace tsrdesk::platform
