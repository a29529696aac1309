// The speaker as heard on the host: the session's WAV recording with its gaps cut, and the bell
// where no sound server plays.
#include "terminal/speaker_sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/machine.h"
#include "platform/tone_ports.h"
#include "support/fifo_guard.h"

namespace tsrdesk::terminal {
namespace {

using platform::Machine;
using platform::PitClocks;
using platform::to_pit_clocks;
using namespace std::chrono_literals;

constexpr int kRate = platform::kDefaultSampleRateHz;

void play(Machine& m, std::uint16_t divisor, std::chrono::milliseconds length) {
    const std::uint8_t before = platform::speaker_on(m, divisor);
    m.idle(length);
    platform::speaker_off(m, before);
}

// A machine whose every elapse is followed, as the live terminal's pace() does.
class Followed : public platform::HostLink {
  public:
    explicit Followed(SpeakerSound& sound) : sound_(sound) {}
    void pace(PitClocks now) override { sound_.follow(*speaker, now); }
    bool await_input(Machine&) override { return false; }
    const platform::Speaker* speaker = nullptr;

  private:
    SpeakerSound& sound_;
};

TEST(SpeakerSound, RecordsEveryToneWithTheGapsCut) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "speaker_sound_test.wav";
    {
        SpeakerSound sound(SoundOptions{true, path.string()});
        Machine m;
        Followed host(sound);
        host.speaker = &m.speaker();
        m.set_host(&host);
        play(m, 0x0533, 100ms);
        m.idle(200ms);
        play(m, 0x0140, 100ms);
        m.idle(std::chrono::minutes(10));  // a long quiet stretch, cut to a second
        play(m, 0x0533, 50ms);
        m.idle(2s);
        m.set_host(nullptr);
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    const auto le32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(le32(24), static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(le32(40), bytes.size() - 44) << "the header says how much data there is";
    EXPECT_EQ(le32(4), bytes.size() - 8);
    const double seconds = static_cast<double>(le32(40)) / 2 / kRate;
    EXPECT_NEAR(seconds, 0.1 + 0.2 + 0.1 + 1 + 0.05 + 1, 0.01);
}

TEST(SpeakerSound, BellOncePerToneWithoutASoundServer) {
    // No server reachable: the terminal's bell stands in, but not for clicks.
    unsetenv("PULSE_SERVER");
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(AudioOutput::server_present());
    SpeakerSound sound(SoundOptions{false, ""});
    Machine m;
    Followed host(sound);
    host.speaker = &m.speaker();
    m.set_host(&host);
    WallTime wall{0};
    play(m, 0x0533, 100ms);
    EXPECT_TRUE(sound.take_bell(wall));
    EXPECT_FALSE(sound.take_bell(wall)) << "once per tone";
    play(m, 0x0533, std::chrono::milliseconds(1));
    EXPECT_FALSE(sound.take_bell(wall += 1s)) << "a click rings no bell";
    play(m, 0x0533, 100ms);
    EXPECT_TRUE(sound.take_bell(wall += 100ms));
    play(m, 0x0533, 100ms);
    EXPECT_FALSE(sound.take_bell(wall += 100ms)) << "at most twice a second";
    play(m, 0x0533, 100ms);
    EXPECT_TRUE(sound.take_bell(wall += 1s));
    m.set_host(nullptr);

    SpeakerSound quiet(SoundOptions{true, ""});
    Machine q;
    Followed quiet_host(quiet);
    quiet_host.speaker = &q.speaker();
    q.set_host(&quiet_host);
    play(q, 0x0533, 100ms);
    EXPECT_FALSE(quiet.take_bell(WallTime{0})) << "--quiet: no bell either";
    q.set_host(nullptr);
}

// A FIFO is refused at once: a writer's open would wait for a reader, and hold the desk's start.
TEST(SpeakerSound, UnwritableRecordingIsRefusedWithItsPath) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "wav_refusals";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const support::FifoGuard fifo(dir / "fifo.wav");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"/nonexistent-dir/x.wav", "/nonexistent-dir/x.wav: No such file or directory"},
        {fifo.path().string(), fifo.path().string() + ": it is a FIFO (named pipe), not a file"},
        {dir.string(), dir.string() + ": Is a directory"},
    };
    // A device is written into; one that takes nothing fails at the header, cleanly.
    if (std::filesystem::is_character_file("/dev/full"))
        cases.emplace_back("/dev/full", "/dev/full: No space left on device");
    for (const auto& [path, message] : cases) {
        try {
            SpeakerSound sound(SoundOptions{true, path});
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fifo.rescued()) << "the recording waited on the FIFO";
}

}  // namespace
}  // namespace tsrdesk::terminal
