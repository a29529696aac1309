// Formatting of virtual time.
#include "platform/virtual_time.h"

#include <cstdio>

namespace tsrdesk::platform {

std::string describe_time(PitClocks t) {
    const double seconds = std::chrono::duration<double>(t).count();
    char text[48];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace tsrdesk::platform
