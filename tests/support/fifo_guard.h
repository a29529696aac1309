// A FIFO for tests of code that must never wait on one. Code that opens it and blocks (in
// open(2) for the other end, or in read(2) or write(2)) would hang the test for ever; after
// `patience` the guard opens the FIFO itself at both ends now and then, which lets the waiting
// call go on, and rescued() tells the test that the code waited.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tsrdesk::support {

class FifoGuard {
  public:
    explicit FifoGuard(std::filesystem::path path,
                       std::chrono::milliseconds patience = std::chrono::seconds(5))
        : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + path_.string() + ": " + std::strerror(errno));
        watch_ = std::thread([this, patience] { watch(patience); });
    }
    ~FifoGuard() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        watch_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    [[nodiscard]] bool rescued() const { return rescued_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    void watch(std::chrono::milliseconds patience) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return stop_; })) return;
        // A writer the guard lets go may find no reader left: it must see EPIPE, not die.
        std::signal(SIGPIPE, SIG_IGN);
        while (!stop_) {
            rescued_ = true;
            // O_RDWR is both ends at once, so it never waits and frees both kinds of waiter.
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
            char sink[4096];
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (fd >= 0 && std::chrono::steady_clock::now() < until) {
                lock.unlock();
                while (::read(fd, sink, sizeof sink) > 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                lock.lock();
            }
            if (fd >= 0) ::close(fd);
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; });
        }
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> rescued_{false};
    std::thread watch_;
};

}  // namespace tsrdesk::support
