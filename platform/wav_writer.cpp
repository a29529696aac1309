// WAV rendering of speaker tones.
#include "platform/wav_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tsrdesk::platform {

namespace {

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> render_wav(const std::vector<Tone>& tones, PitClocks from, PitClocks to,
                                     const WavFormat& format) {
    if (format.bits_per_sample != 8 && format.bits_per_sample != 16)
        throw std::invalid_argument("WAV: bits per sample must be 8 or 16, not " +
                                    std::to_string(format.bits_per_sample));
    if (format.sample_rate_hz < 1000 || format.sample_rate_hz > 192000)
        throw std::invalid_argument("WAV: sample rate must be 1000 to 192000 Hz, not " +
                                    std::to_string(format.sample_rate_hz));
    if (to - from > std::chrono::hours(1))
        throw std::invalid_argument("WAV: at most one hour of sound at a time, not " +
                                    describe_time(to - from));
    const double rate = format.sample_rate_hz;
    const auto sample_at = [&](PitClocks t) {
        return static_cast<std::int64_t>(
            std::llround(std::chrono::duration<double>(t - from).count() * rate));
    };
    const std::int64_t total = std::max<std::int64_t>(0, sample_at(to));
    // -1, 0 or +1 per sample.
    std::vector<std::int8_t> wave(static_cast<std::size_t>(total), 0);
    for (const Tone& tone : tones) {
        const std::int64_t first = std::max<std::int64_t>(0, sample_at(tone.start));
        const std::int64_t last =
            std::min<std::int64_t>(total, std::max(first + 1, sample_at(tone.start + tone.length)));
        const double period_s = (tone.divisor == 0 ? 65536.0 : tone.divisor) / kPitHz;
        for (std::int64_t i = first; i < last; ++i) {
            const double t = (i - first) / rate;
            const double phase = t / period_s - static_cast<std::int64_t>(t / period_s);
            wave[static_cast<std::size_t>(i)] = phase < 0.5 ? 1 : -1;
        }
    }
    const int bytes_per_sample = format.bits_per_sample / 8;
    const auto data_bytes =
        static_cast<std::uint32_t>(wave.size() * static_cast<std::size_t>(bytes_per_sample));
    std::vector<std::uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    put_le(out, 36 + data_bytes, 4);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, static_cast<std::uint32_t>(format.sample_rate_hz), 4);
    put_le(out, static_cast<std::uint32_t>(format.sample_rate_hz * bytes_per_sample), 4);
    put_le(out, static_cast<std::uint32_t>(bytes_per_sample), 2);
    put_le(out, static_cast<std::uint32_t>(format.bits_per_sample), 2);
    put_tag(out, "data");
    put_le(out, data_bytes, 4);
    for (const std::int8_t s : wave) {
        if (bytes_per_sample == 1)
            out.push_back(static_cast<std::uint8_t>(128 + s * 64));  // 8-bit PCM is unsigned
        else
            put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 8000)), 2);
    }
    return out;
}

void write_wav(const std::string& path, const std::vector<Tone>& tones, PitClocks from,
               PitClocks to, const WavFormat& format) {
    const std::vector<std::uint8_t> bytes = render_wav(tones, from, to, format);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot write WAV file " + path + ": " + std::strerror(errno));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write WAV file " + path + ": " + std::strerror(errno));
}

}  // namespace tsrdesk::platform
