// The speaker's sound through the host's sound server (PulseAudio, or PipeWire in its place),
// written on a thread of its own so that a slow or stuck server never holds the machine up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace tsrdesk::terminal {

class AudioOutput {
  public:
    enum class State : std::uint8_t { Unknown, Playing, Unavailable };

    // Starts the thread; it connects when the first samples come, and only to a server that
    // is there (PULSE_SERVER, or a socket in $XDG_RUNTIME_DIR/pulse): no server is started.
    explicit AudioOutput(int sample_rate_hz);
    // Ends the thread; a thread stuck in the server is left to end with the process.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Queues samples to play. Beyond two seconds queued (the server does not take them),
    // the oldest are dropped.
    void play(std::vector<std::int16_t> samples);
    // Unknown until the first connection was tried; Unavailable when there is no server or
    // it failed.
    [[nodiscard]] State state() const;

    // Whether a sound server looks reachable, without connecting.
    static bool server_present();

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace tsrdesk::terminal
