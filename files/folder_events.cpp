// inotify's records: a fixed header, then a NUL-padded name of `len` bytes.
#include "files/folder_events.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace tsrdesk::files {

void read_folder_events(int fd,
                        const std::function<void(const inotify_event&, std::string_view)>& each) {
    if (fd < 0) return;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const std::string_view name(event.len > 0 ? buffer.data() + at + sizeof event : "");
            at += static_cast<ssize_t>(sizeof event + event.len);
            each(event, name);
        }
    }
}

}  // namespace tsrdesk::files
