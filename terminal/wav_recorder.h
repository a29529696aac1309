// Records the session's sound to a WAV file as it happens. The file is valid at every moment:
// its header is brought up to date whenever samples are written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tsrdesk::terminal {

class WavRecorder {
  public:
    // Creates (or replaces) the file: 16-bit mono PCM at `sample_rate_hz`. Throws
    // std::runtime_error naming the file and the reason when it cannot be written.
    WavRecorder(const std::string& path, int sample_rate_hz);
    ~WavRecorder();
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // Appends samples. A write that fails stops the recording; error() says why. Beyond the
    // 4 GiB a WAV file can hold, the rest is left out.
    void append(const std::vector<std::int16_t>& samples);
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::uint64_t samples_written() const { return data_bytes_ / 2; }

  private:
    void write_header();
    void fail(const std::string& what);

    std::string path_;
    int sample_rate_hz_;
    std::FILE* file_ = nullptr;
    std::uint64_t data_bytes_ = 0;
    std::string error_;
};

}  // namespace tsrdesk::terminal
