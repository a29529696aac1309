// The speaker's tones as PCM samples: a square wave at 1193182 / divisor Hz while a tone
// sounds, silence between tones. One renderer for every use: the sound played and recorded as
// a session runs, and a stretch of virtual time written whole to a WAV file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/speaker.h"

namespace tsrdesk::platform {

inline constexpr int kDefaultSampleRateHz = 44100;
// The samples' level while the speaker's cone is out (positive) or in (negative).
inline constexpr std::int16_t kToneAmplitude = 8000;

class ToneRenderer {
  public:
    // As the sound is heard: nothing before the first tone, silence between two tones kept up
    // to `longest_silence` (a longer gap is cut to it), and a click drawn out to the shortest
    // the cone makes, the output's timeline taking the extra time.
    explicit ToneRenderer(PitClocks longest_silence, int sample_rate_hz = kDefaultSampleRateHz);
    // The stretch of virtual time from `from` on, kept whole: every silence as long as it was,
    // each tone at its place, and a tone shorter than one sample given one sample.
    [[nodiscard]] static ToneRenderer whole_from(PitClocks from,
                                                 int sample_rate_hz = kDefaultSampleRateHz);

    // Renders what the speaker did up to `now`: the finished tones not seen yet (oldest
    // first), then the one sounding, if any (its length so far). A tone rendered in part
    // earlier goes on where it stopped, with its wave's phase. Appends to `out`.
    void advance(const std::vector<Tone>& finished, const std::optional<Tone>& sounding,
                 PitClocks now, std::vector<std::int16_t>& out);

    // Whether the silence after the last tone has reached its limit: nothing more to render
    // until the next tone.
    [[nodiscard]] bool idle() const { return idle_; }

  private:
    void silence_until(PitClocks t, std::vector<std::int16_t>& out);
    void sound(const Tone& tone, PitClocks until, std::vector<std::int16_t>& out);
    // The output's sample index that virtual time `t` falls on.
    [[nodiscard]] std::int64_t sample_at(PitClocks t) const;
    // Samples from the last one written up to the index of `t`; none if it is behind.
    [[nodiscard]] std::size_t samples_until(PitClocks t) const;

    int sample_rate_hz_;
    std::optional<PitClocks> longest_silence_;  // none: every silence kept whole
    bool stretch_clicks_;
    bool started_ = false;
    bool idle_ = true;
    PitClocks rendered_to_{0};  // virtual time rendered up to
    PitClocks cut_{0};          // virtual time left out of the output so far
    std::int64_t written_ = 0;  // the index of the next sample to write
    PitClocks silent_since_{0};
    std::optional<PitClocks> tone_start_;  // the tone whose wave goes on
    double phase_ = 0;
};

}  // namespace tsrdesk::platform
