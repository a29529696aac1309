// A streaming RIFF/WAVE writer.
#include "terminal/wav_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files/descriptor.h"
#include "files/open_file.h"

namespace tsrdesk::terminal {

namespace {

constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void put_le(std::array<unsigned char, 44>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The recording's file, created or emptied. Opened without waiting: a FIFO at the name would
// hold the desk's start until some program read it, and a recording whose header is rewritten
// in place cannot go into a pipe anyway.
std::FILE* open_recording(const std::string& path) {
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error("cannot write the sound recording " + path + ": " + why);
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

}  // namespace

WavRecorder::WavRecorder(const std::string& path, int sample_rate_hz)
    : path_(path), sample_rate_hz_(sample_rate_hz) {
    file_ = open_recording(path);
    write_header();
    // A failed write has closed the file already (fail).
    if (!error_.empty()) throw std::runtime_error(error_);
}

WavRecorder::~WavRecorder() {
    if (file_ != nullptr) std::fclose(file_);
}

void WavRecorder::write_header() {
    std::array<unsigned char, 44> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put_le(h, 4, static_cast<std::uint32_t>(36 + data_bytes_), 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_le(h, 16, 16, 4);
    put_le(h, 20, 1, 2);  // PCM
    put_le(h, 22, 1, 2);  // mono
    put_le(h, 24, static_cast<std::uint32_t>(sample_rate_hz_), 4);
    put_le(h, 28, static_cast<std::uint32_t>(sample_rate_hz_ * 2), 4);
    put_le(h, 32, 2, 2);
    put_le(h, 34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    put_le(h, 40, static_cast<std::uint32_t>(data_bytes_), 4);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
        fail("cannot write the sound recording " + path_);
}

void WavRecorder::fail(const std::string& what) {
    error_ = what + ": " + std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
}

void WavRecorder::append(const std::vector<std::int16_t>& samples) {
    if (file_ == nullptr || samples.empty()) return;
    const std::uint64_t room = (kMaxDataBytes - data_bytes_) / 2;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(room, samples.size()));
    std::vector<unsigned char> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(v);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail("cannot write the sound recording " + path_);
        return;
    }
    data_bytes_ += bytes.size();
    write_header();
}

}  // namespace tsrdesk::terminal
