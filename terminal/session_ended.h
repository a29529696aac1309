// Thrown out of the machine when a signal ends the desk's terminal session.
#pragma once

#include <stdexcept>
#include <string>

namespace tsrdesk::terminal {

class SessionEnded : public std::runtime_error {
  public:
    explicit SessionEnded(int signal);
    [[nodiscard]] int signal() const { return signal_; }
    // What the process should exit with: 128 + the signal, as a shell reports it.
    [[nodiscard]] int exit_status() const { return 128 + signal_; }

  private:
    int signal_;
};

}  // namespace tsrdesk::terminal
