// The oracles of the fuzz targets: a broken promise is a finding, reported and ended with
// abort() so that the fuzzer keeps the input and the replay test fails.
#pragma once

#include <string>

namespace tsrdesk::fuzz {

// Reports `what` on stderr and aborts when `holds` is false.
void check(bool holds, const std::string& what);

}  // namespace tsrdesk::fuzz
