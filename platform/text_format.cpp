// NUL bytes made visible in diagnostics.
#include "platform/text_format.h"

namespace tsrdesk::platform {

std::string with_nuls_shown(std::string_view text) {
    std::string shown;
    for (const char c : text)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

}  // namespace tsrdesk::platform
