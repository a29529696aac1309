// What the host joins to a DOS program's standard input, output and error (a headless run's
// stdin, stdout and stderr). A stream the host does not join stays the console: the BIOS
// keyboard and screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tsrdesk::platform {

class HostStreams {
  public:
    enum class Stream { Input, Output, Error };

    virtual ~HostStreams() = default;
    // Whether DOS's handle for `stream` goes to the host instead of the console.
    [[nodiscard]] virtual bool joined(Stream stream) const = 0;
    // Whether the host stream is a terminal: DOS then reports a character device for it, as it
    // does for the console, instead of a file.
    [[nodiscard]] virtual bool is_terminal(Stream stream) const = 0;

    // Reads up to `into.size()` bytes of standard input, waiting until at least one is there;
    // 0 at the end of the input.
    virtual std::size_t read(std::span<std::uint8_t> into) = 0;
    // Whether a read would give a byte at once (false at the end of the input).
    virtual bool input_waiting() = 0;
    // Writes to standard output or error; false when the host could not take the bytes.
    virtual bool write(Stream stream, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace tsrdesk::platform
