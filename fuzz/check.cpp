// Reporting a broken promise of a fuzz target.
#include "fuzz/check.h"

#include <cstdio>
#include <cstdlib>

namespace tsrdesk::fuzz {

void check(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

}  // namespace tsrdesk::fuzz
