// The speaker heard on the host: its square wave through the sound server, or the terminal's
// bell where there is none, and a WAV recording of every tone.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/speaker.h"
#include "platform/tone_renderer.h"
#include "platform/wav_writer.h"
#include "terminal/audio_output.h"
#include "terminal/wall_clock.h"

namespace tsrdesk::terminal {

struct SoundOptions {
    bool quiet = false;    // no sound and no bell (a recording is still made)
    std::string wav_path;  // record to this file; empty: no recording
};

class SpeakerSound {
  public:
    // In the recording, silence between tones is cut to a second at most, so that a session
    // kept open all day makes a file of its sounds, not of its hours. Throws
    // std::runtime_error when the recording cannot be written.
    static constexpr platform::PitClocks kRecordedSilence =
        platform::to_pit_clocks(std::chrono::seconds(1));

    explicit SpeakerSound(const SoundOptions& options);

    // Follows the speaker up to virtual time `now`. Cheap when it is silent; while it sounds,
    // the wave is rendered in steps of a few milliseconds.
    void follow(const platform::Speaker& speaker, platform::PitClocks now);
    // Whether a bell is due for the terminal at `wall` (a tone began and no sound server
    // plays it); true once per bell. Bells come once per tone, at most twice a second, and
    // not for clicks.
    bool take_bell(WallTime wall);
    // A recording that stopped for an error says why (once); empty otherwise.
    std::string take_error();

  private:
    bool quiet_;
    std::optional<platform::WavFile> wav_;
    platform::ToneRenderer recorded_{kRecordedSilence};
    std::unique_ptr<AudioOutput> audio_;
    platform::ToneRenderer played_;
    std::uint64_t seen_ = 0;
    platform::PitClocks rendered_at_{0};
    std::optional<platform::PitClocks> belled_tone_;
    std::optional<WallTime> last_bell_;
    bool bell_wanted_ = false;
    bool error_told_ = false;
};

}  // namespace tsrdesk::terminal
