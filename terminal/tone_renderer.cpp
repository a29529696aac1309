// Square waves with a continuous phase across calls, and silence with cut gaps.
#include "terminal/tone_renderer.h"

#include <algorithm>

namespace tsrdesk::terminal {

namespace {

using platform::PitClocks;

constexpr std::int16_t kAmplitude = 8000;
// The cone of a speaker pulsed for less than this still moves and clicks for this long.
constexpr PitClocks kShortestClick{600};  // about half a millisecond

}  // namespace

ToneRenderer::ToneRenderer(PitClocks longest_silence) : longest_silence_(longest_silence) {}

std::int64_t ToneRenderer::sample_at(PitClocks t) const {
    const std::int64_t clocks = (t - cut_).count();
    return (clocks * kSampleRateHz + platform::kPitHz / 2) / platform::kPitHz;
}

void ToneRenderer::silence_until(PitClocks t, std::vector<std::int16_t>& out) {
    if (!started_ || t <= rendered_to_) return;
    const PitClocks limit = silent_since_ + longest_silence_;
    const PitClocks end = std::min(t, limit);
    if (end > rendered_to_) {
        out.insert(out.end(), static_cast<std::size_t>(sample_at(end) - sample_at(rendered_to_)),
                   0);
        rendered_to_ = end;
    }
    if (t > limit) {
        // The rest of the gap is left out of the output.
        cut_ += t - rendered_to_;
        rendered_to_ = t;
        idle_ = true;
    }
}

void ToneRenderer::sound(const platform::Tone& tone, PitClocks until,
                         std::vector<std::int16_t>& out) {
    if (tone_start_ != tone.start) {
        silence_until(tone.start, out);
        tone_start_ = tone.start;
        phase_ = 0;
        started_ = true;
        rendered_to_ = std::max(rendered_to_, tone.start);
    }
    idle_ = false;
    const PitClocks from = std::max(rendered_to_, tone.start);
    if (until <= from) return;
    const std::int64_t first = sample_at(from);
    const bool finished = until >= tone.start + tone.length;
    // A click is drawn out to the shortest the cone makes; the output's timeline takes the
    // extra time, so later tones keep their distance.
    if (finished && from == tone.start && tone.length < kShortestClick)
        cut_ -= kShortestClick - tone.length;
    const std::int64_t count = sample_at(until) - first;
    const double step =
        platform::kPitHz /
        (static_cast<double>(tone.divisor == 0 ? 65536 : tone.divisor) * kSampleRateHz);
    for (std::int64_t i = 0; i < count; ++i) {
        out.push_back(phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude));
        phase_ += step;
        phase_ -= static_cast<double>(static_cast<std::int64_t>(phase_));
    }
    rendered_to_ = until;
    if (finished) silent_since_ = until;
}

void ToneRenderer::advance(const std::vector<platform::Tone>& finished,
                           const std::optional<platform::Tone>& sounding, PitClocks now,
                           std::vector<std::int16_t>& out) {
    for (const auto& tone : finished)
        sound(tone, tone.start + tone.length, out);
    if (sounding)
        sound(*sounding, now, out);
    else
        silence_until(now, out);
}

}  // namespace tsrdesk::terminal
