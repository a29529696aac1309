// RIFF/WAVE files of mono PCM samples, and the tone log rendered into them.
#include "platform/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tsrdesk::platform {

namespace {

constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void put_le(std::array<std::uint8_t, 44>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string cannot_write(const std::string& path) {
    return "cannot write the WAV file " + path + ": " + std::strerror(errno);
}

// The samples of the tones in [from, to), exactly as many as the stretch holds.
std::vector<std::int16_t> tone_samples(const std::vector<Tone>& tones, PitClocks from, PitClocks to,
                                       const WavFormat& format) {
    format.check();
    if (to - from > std::chrono::hours(1))
        throw std::invalid_argument("WAV: at most one hour of sound at a time, not " +
                                    describe_time(to - from));
    std::vector<Tone> in_stretch;
    for (Tone tone : tones) {
        if (tone.start >= to) continue;
        tone.length = std::min(tone.length, to - tone.start);
        in_stretch.push_back(tone);
    }
    ToneRenderer renderer = ToneRenderer::whole_from(from, format.sample_rate_hz);
    std::vector<std::int16_t> samples;
    renderer.advance(in_stretch, std::nullopt, to, samples);
    const std::int64_t total =
        std::llround(std::chrono::duration<double>(to - from).count() * format.sample_rate_hz);
    samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, total)), 0);
    return samples;
}

// The file at `path` created or emptied, once the format is known to be good.
std::FILE* create(const std::string& path, const WavFormat& format) {
    format.check();
    return std::fopen(path.c_str(), "wb");
}

}  // namespace

void WavFormat::check() const {
    if (bits_per_sample != 8 && bits_per_sample != 16)
        throw std::invalid_argument("WAV: bits per sample must be 8 or 16, not " +
                                    std::to_string(bits_per_sample));
    if (sample_rate_hz < 1000 || sample_rate_hz > 192000)
        throw std::invalid_argument("WAV: sample rate must be 1000 to 192000 Hz, not " +
                                    std::to_string(sample_rate_hz));
}

std::array<std::uint8_t, 44> wav_header(const WavFormat& format, std::uint32_t data_bytes) {
    const auto bytes_per_sample = static_cast<std::uint32_t>(format.bits_per_sample / 8);
    const auto rate = static_cast<std::uint32_t>(format.sample_rate_hz);
    std::array<std::uint8_t, 44> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put_le(h, 4, 36 + data_bytes, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_le(h, 16, 16, 4);
    put_le(h, 20, 1, 2);  // PCM
    put_le(h, 22, 1, 2);  // mono
    put_le(h, 24, rate, 4);
    put_le(h, 28, rate * bytes_per_sample, 4);
    put_le(h, 32, bytes_per_sample, 2);
    put_le(h, 34, static_cast<std::uint32_t>(format.bits_per_sample), 2);
    std::memcpy(h.data() + 36, "data", 4);
    put_le(h, 40, data_bytes, 4);
    return h;
}

void encode_samples(const std::vector<std::int16_t>& samples, const WavFormat& format,
                    std::vector<std::uint8_t>& out) {
    out.reserve(out.size() + samples.size() * static_cast<std::size_t>(format.bits_per_sample / 8));
    for (const std::int16_t s : samples) {
        if (format.bits_per_sample == 8) {
            out.push_back(static_cast<std::uint8_t>(128 + s * 64 / kToneAmplitude));
        } else {
            const auto v = static_cast<std::uint16_t>(s);
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
}

WavFile::WavFile(const std::string& path, const WavFormat& format)
    : WavFile(create(path, format), path, format) {}

WavFile::WavFile(std::FILE* file, const std::string& path, const WavFormat& format)
    : path_(path), format_(format), file_(file) {
    if (file_ == nullptr) throw std::runtime_error(cannot_write(path));
    try {
        format.check();
    } catch (...) {
        std::fclose(file_);
        throw;
    }
    write_header();
    // A failed write has closed the file already (fail).
    if (!error_.empty()) throw std::runtime_error(error_);
}

WavFile::~WavFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void WavFile::write_header() {
    const auto h = wav_header(format_, static_cast<std::uint32_t>(data_bytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
        fail();
}

void WavFile::fail() {
    error_ = cannot_write(path_);
    std::fclose(file_);
    file_ = nullptr;
}

void WavFile::append(const std::vector<std::int16_t>& samples) {
    if (file_ == nullptr || samples.empty()) return;
    const auto bytes_per_sample = static_cast<std::uint64_t>(format_.bits_per_sample / 8);
    const std::uint64_t room = (kMaxDataBytes - data_bytes_) / bytes_per_sample;
    std::vector<std::uint8_t> bytes;
    if (room < samples.size())
        encode_samples(std::vector<std::int16_t>(
                           samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(room)),
                       format_, bytes);
    else
        encode_samples(samples, format_, bytes);
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail();
        return;
    }
    data_bytes_ += bytes.size();
    write_header();
}

std::vector<std::uint8_t> render_wav(const std::vector<Tone>& tones, PitClocks from, PitClocks to,
                                     const WavFormat& format) {
    const std::vector<std::int16_t> samples = tone_samples(tones, from, to, format);
    const auto bytes_per_sample = static_cast<std::size_t>(format.bits_per_sample / 8);
    const auto header =
        wav_header(format, static_cast<std::uint32_t>(samples.size() * bytes_per_sample));
    std::vector<std::uint8_t> out(header.begin(), header.end());
    encode_samples(samples, format, out);
    return out;
}

void write_wav(const std::string& path, const std::vector<Tone>& tones, PitClocks from,
               PitClocks to, const WavFormat& format) {
    const std::vector<std::int16_t> samples = tone_samples(tones, from, to, format);
    WavFile file(path, format);
    file.append(samples);
    if (!file.error().empty()) throw std::runtime_error(file.error());
}

}  // namespace tsrdesk::platform
