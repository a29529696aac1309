// The error a socket cable reports: what went wrong, at which path, and what to do about it.
#pragma once

#include <stdexcept>
#include <string>

namespace tsrdesk::cable {

class CableError : public std::runtime_error {
  public:
    explicit CableError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace tsrdesk::cable
