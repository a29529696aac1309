// WAV files of the speaker's sound, mono PCM at 8 or 16 bits per sample: written as they grow
// and valid at every moment (the header is brought up to date whenever samples are written),
// or written whole from the tone log for a stretch of virtual time.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/tone_renderer.h"

namespace tsrdesk::platform {

struct WavFormat {
    int sample_rate_hz = kDefaultSampleRateHz;  // 1000 to 192000
    int bits_per_sample = 16;                   // 8 or 16

    // Throws std::invalid_argument saying which value is out of range.
    void check() const;
};

// The 44-byte header of a file of `data_bytes` bytes of samples.
[[nodiscard]] std::array<std::uint8_t, 44> wav_header(const WavFormat& format,
                                                      std::uint32_t data_bytes);
// Appends `samples` as `format` stores them: 16 bits little-endian and signed, or 8 bits
// unsigned around 128 (a full level of kToneAmplitude is 64 steps from it).
void encode_samples(const std::vector<std::int16_t>& samples, const WavFormat& format,
                    std::vector<std::uint8_t>& out);

class WavFile {
  public:
    // Creates (or replaces) the file with no samples yet. Throws std::invalid_argument for a
    // format out of range, std::runtime_error naming the file and the reason when it cannot
    // be written.
    WavFile(const std::string& path, const WavFormat& format);
    // The same on `file`, opened for writing and empty, which it takes over and closes; `path`
    // names it in messages. For a caller that opens its files its own way.
    WavFile(std::FILE* file, const std::string& path, const WavFormat& format);
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Appends samples. A write that fails stops the file; error() says why. Beyond the
    // 4 GiB a WAV file can hold, the rest is left out.
    void append(const std::vector<std::int16_t>& samples);
    [[nodiscard]] const std::string& error() const { return error_; }

  private:
    void write_header();
    void fail();

    std::string path_;
    WavFormat format_;
    std::FILE* file_ = nullptr;
    std::uint64_t data_bytes_ = 0;
    std::string error_;
};

// The WAV bytes for the stretch of virtual time [from, to): every tone of `tones` that falls
// in it, at its place, rendered by ToneRenderer::whole_from. At most an hour.
std::vector<std::uint8_t> render_wav(const std::vector<Tone>& tones, PitClocks from, PitClocks to,
                                     const WavFormat& format = {});

// The same, written to `path` as a WavFile; throws std::runtime_error with the path and the
// reason when the file cannot be written.
void write_wav(const std::string& path, const std::vector<Tone>& tones, PitClocks from,
               PitClocks to, const WavFormat& format = {});

}  // namespace tsrdesk::platform
