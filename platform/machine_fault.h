// Errors of the simulated machine itself, as opposed to results a service reports in registers.
#pragma once

#include <stdexcept>
#include <string>

namespace tsrdesk::platform {

// A fault no real program could survive: a vector or far pointer with no routine behind it,
// calls nested without end, a bad program image. The message says what and where.
class MachineFault : public std::runtime_error {
  public:
    explicit MachineFault(const std::string& what) : std::runtime_error(what) {}
};

// Not an error: control going back to an outer activation, past everything under way in
// between (a program's exit to DOS, an alarm that replaces its popup). Whoever catches
// exceptions to report errors lets these pass.
class NonLocalExit {
  public:
    virtual ~NonLocalExit() = default;
};

// A wait that nothing scheduled can ever end, in a run that has no live input.
class UnendingWait : public MachineFault {
  public:
    explicit UnendingWait(const std::string& what) : MachineFault(what) {}
};

}  // namespace tsrdesk::platform
