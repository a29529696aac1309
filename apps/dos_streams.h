// The process's standard input, output and error as a DOS program's standard handles.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/dos/host_streams.h"

namespace tsrdesk::app {

class ProcessStreams final : public platform::HostStreams {
  public:
    // `terminals_stay_console`: a stream that is a terminal is left to the console (the live
    // screen and keyboard) instead of being joined; otherwise all three are joined.
    explicit ProcessStreams(bool terminals_stay_console);
    ~ProcessStreams() override;
    ProcessStreams(const ProcessStreams&) = delete;
    ProcessStreams& operator=(const ProcessStreams&) = delete;

    [[nodiscard]] bool joined(Stream stream) const override;
    [[nodiscard]] bool is_terminal(Stream stream) const override;
    std::size_t read(std::span<std::uint8_t> into) override;
    bool input_waiting() override;
    bool write(Stream stream, std::span<const std::uint8_t> bytes) override;

    // Writes what is buffered; false when the host could not take it all, now or before.
    bool flush();
    // After a failed write: which stream it was and the host's error (an errno value).
    [[nodiscard]] Stream failed_stream() const { return failed_stream_; }
    [[nodiscard]] int failure() const { return failure_; }

  private:
    bool flush(int fd);
    [[nodiscard]] static int fd_of(Stream stream);

    bool terminals_stay_console_;
    std::array<bool, 3> terminal_{};
    std::optional<std::uint8_t> lookahead_;  // a byte input_waiting() read ahead
    bool input_ended_ = false;
    int buffered_fd_ = -1;  // which stream the buffer holds bytes of
    std::string buffer_;
    bool failed_ = false;
    Stream failed_stream_ = Stream::Output;
    int failure_ = 0;
};

}  // namespace tsrdesk::app
