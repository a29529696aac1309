// libpulse-simple playback on a worker thread.
#include "terminal/audio_output.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

namespace tsrdesk::terminal {

namespace {

// An idle stream is closed after this long, so the sound device can sleep.
constexpr auto kCloseWhenIdle = std::chrono::seconds(5);

}  // namespace

struct AudioOutput::Shared {
    int rate = 44100;
    bool server = false;  // looked up once, on the machine's thread
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<std::int16_t>> queue;
    std::size_t queued_samples = 0;
    bool stop = false;
    std::atomic<State> state{State::Unknown};
    std::atomic<bool> finished{false};
};

namespace {

pa_simple* connect(int rate) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 1};
    // About 50 ms of buffer: sounds start promptly after the machine makes them.
    const auto bytes = static_cast<std::uint32_t>(rate / 20 * 2);
    const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), bytes, static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)};
    int error = 0;
    return pa_simple_new(nullptr, "tsrdesk", PA_STREAM_PLAYBACK, nullptr, "PC speaker", &spec,
                         nullptr, &attr, &error);
}

void run(const std::shared_ptr<AudioOutput::Shared>& shared) {
    pa_simple* stream = nullptr;
    std::unique_lock lock(shared->mutex);
    const auto work = [&] { return shared->stop || !shared->queue.empty(); };
    for (;;) {
        // With no stream open there is nothing to let go: the thread sleeps until samples come.
        if (stream == nullptr) {
            shared->wake.wait(lock, work);
        } else if (!shared->wake.wait_for(lock, kCloseWhenIdle, work)) {
            // Idle for a while: let the device go.
            lock.unlock();
            int error = 0;
            pa_simple_drain(stream, &error);
            pa_simple_free(stream);
            stream = nullptr;
            lock.lock();
            continue;
        }
        if (shared->stop) break;
        std::vector<std::int16_t> chunk = std::move(shared->queue.front());
        shared->queue.pop_front();
        shared->queued_samples -= chunk.size();
        lock.unlock();
        if (stream == nullptr && shared->state != AudioOutput::State::Unavailable) {
            stream = shared->server ? connect(shared->rate) : nullptr;
            shared->state = stream ? AudioOutput::State::Playing : AudioOutput::State::Unavailable;
        }
        if (stream != nullptr) {
            int error = 0;
            if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(std::int16_t), &error) <
                0) {
                pa_simple_free(stream);
                stream = nullptr;
                shared->state = AudioOutput::State::Unavailable;
            }
        }
        lock.lock();
    }
    lock.unlock();
    if (stream != nullptr) pa_simple_free(stream);
    shared->finished = true;
}

}  // namespace

AudioOutput::AudioOutput(int sample_rate_hz) : shared_(std::make_shared<Shared>()) {
    shared_->rate = sample_rate_hz;
    shared_->server = server_present();
    if (!shared_->server) shared_->state = State::Unavailable;
    thread_ = std::thread([shared = shared_] { run(shared); });
}

AudioOutput::~AudioOutput() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    // A thread blocked in a stuck server would hold the exit: wait a little, then let it be.
    for (int i = 0; i < 50 && !shared_->finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (shared_->finished)
        thread_.join();
    else
        thread_.detach();
}

void AudioOutput::play(std::vector<std::int16_t> samples) {
    if (samples.empty() || shared_->state == State::Unavailable) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queued_samples += samples.size();
        shared_->queue.push_back(std::move(samples));
        const auto limit = static_cast<std::size_t>(2 * shared_->rate);
        while (shared_->queued_samples > limit && shared_->queue.size() > 1) {
            shared_->queued_samples -= shared_->queue.front().size();
            shared_->queue.pop_front();
        }
    }
    shared_->wake.notify_one();
}

AudioOutput::State AudioOutput::state() const {
    return shared_->state;
}

bool AudioOutput::server_present() {
    const char* server = std::getenv("PULSE_SERVER");
    if (server != nullptr && *server != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat st {};
    const std::string socket = std::string(runtime) + "/pulse/native";
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace tsrdesk::terminal
