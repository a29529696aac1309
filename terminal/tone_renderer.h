// The speaker's tones as PCM samples: a square wave at 1193182 / divisor Hz while a tone
// sounds, silence between tones up to a limit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/speaker.h"

namespace tsrdesk::terminal {

class ToneRenderer {
  public:
    static constexpr int kSampleRateHz = 44100;

    // Silence between two tones is kept up to `longest_silence`; a longer gap is cut to it.
    // Nothing is rendered before the first tone.
    explicit ToneRenderer(platform::PitClocks longest_silence);

    // Renders what the speaker did up to `now`: the finished tones not seen yet (oldest
    // first), then the one sounding, if any (its length so far). A tone rendered in part
    // earlier goes on where it stopped, with its wave's phase. Appends to `out`.
    void advance(const std::vector<platform::Tone>& finished,
                 const std::optional<platform::Tone>& sounding, platform::PitClocks now,
                 std::vector<std::int16_t>& out);

    // Whether the silence after the last tone has reached its limit: nothing more to render
    // until the next tone.
    [[nodiscard]] bool idle() const { return idle_; }

  private:
    void silence_until(platform::PitClocks t, std::vector<std::int16_t>& out);
    void sound(const platform::Tone& tone, platform::PitClocks until,
               std::vector<std::int16_t>& out);
    [[nodiscard]] std::int64_t sample_at(platform::PitClocks t) const;

    platform::PitClocks longest_silence_;
    bool started_ = false;
    bool idle_ = true;
    platform::PitClocks rendered_to_{0};  // virtual time rendered up to
    platform::PitClocks cut_{0};          // virtual time left out of the output so far
    platform::PitClocks silent_since_{0};
    std::optional<platform::PitClocks> tone_start_;  // the tone whose wave goes on
    double phase_ = 0;
};

}  // namespace tsrdesk::terminal
