// A function with a stack of its own that can stop part-way and later go on from there, so that
// two machines can take turns on one thread, each in the middle of its own calls.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace tsrdesk::platform {

// The body runs only inside resume(): it goes on until it calls suspend() or returns, and then
// resume() returns. A fiber is single-threaded: resume, suspend and the body all belong to the
// thread that made it.
class Fiber {
  public:
    // Room for the deepest nesting a machine allows (256 routine frames) with sanitizers on.
    static constexpr std::size_t kDefaultStackBytes = std::size_t{8} << 20;

    explicit Fiber(std::function<void()> body, std::size_t stack_bytes = kDefaultStackBytes);
    // A fiber that is destroyed while suspended abandons what is on its stack: let it finish.
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body from where it stopped until it suspends or returns. An exception that
    // leaves the body is thrown here once. Does nothing once the body has finished.
    void resume();
    // Called by the body: back to the caller of resume(), until the next resume().
    void suspend();

    [[nodiscard]] bool finished() const;

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tsrdesk::platform
