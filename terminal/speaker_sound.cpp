// Following the speaker's tone log as the machine runs, and the file the session is recorded to.
#include "terminal/speaker_sound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "files/descriptor.h"
#include "files/open_file.h"

namespace tsrdesk::terminal {

namespace {

using platform::PitClocks;

// The recording's file, created or emptied. Opened without waiting: a FIFO at the name would
// hold the desk's start until some program read it, and a recording whose header is rewritten
// in place cannot go into a pipe anyway.
std::FILE* open_recording(const std::string& path) {
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error("cannot write the WAV file " + path + ": " + why);
    };
    files::Descriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat st {};
    if (fd.get() < 0 && errno == ENXIO) throw refuse("it is a FIFO (named pipe), not a file");
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) throw refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
        throw refuse("it is " + files::kind_of(st.st_mode) + ", not a regular file");
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if ((S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) || flags < 0 ||
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw refuse(std::strerror(errno));
    std::FILE* file = ::fdopen(fd.get(), "wb");
    if (file == nullptr) throw refuse(std::strerror(errno));
    (void)fd.release();  // fclose closes it
    return file;
}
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
    if (!options.wav_path.empty())
        wav_.emplace(open_recording(options.wav_path), options.wav_path, platform::WavFormat{});
    if (!quiet_) audio_ = std::make_unique<AudioOutput>(platform::kDefaultSampleRateHz);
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
