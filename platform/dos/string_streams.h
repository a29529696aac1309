// Standard streams of a DOS program held in strings: the input given, output and error kept,
// for runs without a process's streams (tests, benchmarks).
#pragma once

#include <algorithm>
#include <string>

#include "platform/dos/host_streams.h"

namespace tsrdesk::platform {

class StringStreams : public HostStreams {
  public:
    // `terminal`: the streams show as the console device does, not as files.
    explicit StringStreams(std::string input = {}, bool terminal = false)
        : input_(std::move(input)), terminal_(terminal) {}
    [[nodiscard]] bool joined(Stream) const override { return true; }
    [[nodiscard]] bool is_terminal(Stream) const override { return terminal_; }
    std::size_t read(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min(into.size(), input_.size() - at_);
        std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
        at_ += n;
        return n;
    }
    bool input_waiting() override { return at_ < input_.size(); }
    bool write(Stream s, std::span<const std::uint8_t> bytes) override {
        (s == Stream::Output ? out : err).append(bytes.begin(), bytes.end());
        return true;
    }

    std::string out, err;

  private:
    std::string input_;
    std::size_t at_ = 0;
    bool terminal_;
};

}  // namespace tsrdesk::platform
