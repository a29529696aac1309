// Following the speaker's tone log as the machine runs.
#include "terminal/speaker_sound.h"

#include <utility>

namespace tsrdesk::terminal {

namespace {

using platform::PitClocks;
using platform::to_pit_clocks;
using namespace std::chrono_literals;

// Live sound keeps short pauses exactly and skips long ones: the pacing spaces the tones.
constexpr PitClocks kPlayedSilence = to_pit_clocks(300ms);
// While a tone sounds, samples are rendered in steps of this much virtual time.
constexpr PitClocks kRenderStep = to_pit_clocks(5ms);
// A tone shorter than this is a click: no bell for it.
constexpr PitClocks kBellWorthy = to_pit_clocks(30ms);
constexpr WallTime kBellInterval = 500ms;

}  // namespace

SpeakerSound::SpeakerSound(const SoundOptions& options)
    : quiet_(options.quiet), played_(kPlayedSilence) {
    if (!options.wav_path.empty()) wav_.emplace(options.wav_path, ToneRenderer::kSampleRateHz);
    if (!quiet_) audio_ = std::make_unique<AudioOutput>(ToneRenderer::kSampleRateHz);
}

void SpeakerSound::follow(const platform::Speaker& speaker, PitClocks now) {
    if (quiet_ && !wav_) return;
    const std::uint64_t count = speaker.finished_count();
    const bool sounding = speaker.sounding();
    if (count == seen_) {
        if (!sounding && played_.idle() && recorded_.idle()) return;
        if (now - rendered_at_ < kRenderStep) return;
    }
    rendered_at_ = now;
    const std::vector<platform::Tone> finished =
        count == seen_ ? std::vector<platform::Tone>{} : speaker.finished_since(seen_);
    seen_ = count;
    const std::optional<platform::Tone> current = speaker.sounding_tone();

    if (wav_ && wav_->error().empty()) {
        std::vector<std::int16_t> samples;
        recorded_.advance(finished, current, now, samples);
        wav_->append(samples);
    }
    const bool playable = audio_ && audio_->state() != AudioOutput::State::Unavailable;
    if (playable) {
        std::vector<std::int16_t> samples;
        played_.advance(finished, current, now, samples);
        audio_->play(std::move(samples));
    }
    if (quiet_ || playable) return;
    // No sound server: the terminal's bell, once for each tone that is more than a click.
    const auto consider = [&](const platform::Tone& tone) {
        if (tone.length < kBellWorthy || (belled_tone_ && tone.start <= *belled_tone_)) return;
        belled_tone_ = tone.start;
        bell_wanted_ = true;
    };
    for (const auto& tone : finished)
        consider(tone);
    if (current) consider(*current);
}

bool SpeakerSound::take_bell(WallTime wall) {
    if (!std::exchange(bell_wanted_, false)) return false;
    if (last_bell_ && wall - *last_bell_ < kBellInterval) return false;
    last_bell_ = wall;
    return true;
}

std::string SpeakerSound::take_error() {
    if (!wav_ || wav_->error().empty() || error_told_) return {};
    error_told_ = true;
    return wav_->error();
}

}  // namespace tsrdesk::terminal
