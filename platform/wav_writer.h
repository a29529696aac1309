// Renders the speaker's tone log as a WAV file: a square wave at 1193182 / divisor Hz while a
// tone sounds, silence between tones, mono PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/speaker.h"

namespace tsrdesk::platform {

struct WavFormat {
    int sample_rate_hz = 44100;
    int bits_per_sample = 16;  // 8 or 16
};

// The WAV bytes for the stretch of virtual time [from, to): every tone of `tones` that falls
// in it, at its place. A tone shorter than one sample still moves the speaker once, so a
// click is heard.
std::vector<std::uint8_t> render_wav(const std::vector<Tone>& tones, PitClocks from, PitClocks to,
                                     const WavFormat& format = {});

// Writes render_wav's bytes to `path`; throws std::runtime_error with the path and the reason
// when the file cannot be written.
void write_wav(const std::string& path, const std::vector<Tone>& tones, PitClocks from,
               PitClocks to, const WavFormat& format = {});

}  // namespace tsrdesk::platform
