// Square waves with a continuous phase across calls, and silence kept or cut.
#include "platform/tone_renderer.h"

#include <algorithm>

#include "platform/timer_count.h"

namespace tsrdesk::platform {

namespace {

// The cone of a speaker pulsed for less than this still moves and clicks for this long.
constexpr PitClocks kShortestClick{600};  // about half a millisecond

}  // namespace

ToneRenderer::ToneRenderer(PitClocks longest_silence, int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz), longest_silence_(longest_silence), stretch_clicks_(true) {}

ToneRenderer ToneRenderer::whole_from(PitClocks from, int sample_rate_hz) {
    ToneRenderer r(PitClocks{0}, sample_rate_hz);
    r.longest_silence_.reset();
    r.stretch_clicks_ = false;
    r.started_ = true;
    r.idle_ = false;
    r.rendered_to_ = r.cut_ = r.silent_since_ = from;
    return r;
}

std::int64_t ToneRenderer::sample_at(PitClocks t) const {
    const std::int64_t clocks = (t - cut_).count();
    return (clocks * sample_rate_hz_ + kPitHz / 2) / kPitHz;
}

std::size_t ToneRenderer::samples_until(PitClocks t) const {
    return static_cast<std::size_t>(std::max<std::int64_t>(0, sample_at(t) - written_));
}

void ToneRenderer::silence_until(PitClocks t, std::vector<std::int16_t>& out) {
    if (!started_ || t <= rendered_to_) return;
    const PitClocks end = longest_silence_ ? std::min(t, silent_since_ + *longest_silence_) : t;
    if (end > rendered_to_) {
        const std::size_t count = samples_until(end);
        out.insert(out.end(), count, 0);
        written_ += static_cast<std::int64_t>(count);
        rendered_to_ = end;
    }
    if (t > end) {
        // The rest of the gap is left out of the output.
        cut_ += t - rendered_to_;
        rendered_to_ = t;
        idle_ = true;
    }
}

void ToneRenderer::sound(const Tone& tone, PitClocks until, std::vector<std::int16_t>& out) {
    if (tone_start_ != tone.start) {
        silence_until(tone.start, out);
        tone_start_ = tone.start;
        phase_ = 0;
        if (!started_) written_ = sample_at(tone.start);
        started_ = true;
        rendered_to_ = std::max(rendered_to_, tone.start);
        // A click given its one sample may have taken the sample this tone starts on: the
        // tone has it instead.
        const std::int64_t ahead = written_ - sample_at(rendered_to_);
        if (ahead > 0) {
            const auto back = std::min(static_cast<std::size_t>(ahead), out.size());
            out.resize(out.size() - back);
            written_ -= static_cast<std::int64_t>(back);
        }
    }
    idle_ = false;
    const PitClocks from = std::max(rendered_to_, tone.start);
    if (until <= from) return;
    const bool finished = until >= tone.start + tone.length;
    // A click is drawn out to the shortest the cone makes; the output's timeline takes the
    // extra time, so later tones keep their distance. Kept whole, it moves the cone once.
    const bool click = finished && from == tone.start && tone.length < kShortestClick;
    if (click && stretch_clicks_) cut_ -= kShortestClick - tone.length;
    std::size_t count = samples_until(until);
    if (click && !stretch_clicks_) count = std::max<std::size_t>(count, 1);
    // The wave's periods per sample.
    const double step = static_cast<double>(kPitHz) /
                        (static_cast<double>(timer_period(tone.divisor).count()) * sample_rate_hz_);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(phase_ < 0.5 ? kToneAmplitude : static_cast<std::int16_t>(-kToneAmplitude));
        phase_ += step;
        phase_ -= static_cast<double>(static_cast<std::int64_t>(phase_));
    }
    written_ += static_cast<std::int64_t>(count);
    rendered_to_ = until;
    if (finished) silent_since_ = until;
}

void ToneRenderer::advance(const std::vector<Tone>& finished, const std::optional<Tone>& sounding,
                           PitClocks now, std::vector<std::int16_t>& out) {
    for (const auto& tone : finished)
        sound(tone, tone.start + tone.length, out);
    if (sounding)
        sound(*sounding, now, out);
    else
        silence_until(now, out);
}

}  // namespace tsrdesk::platform
