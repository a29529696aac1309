// The events an inotify descriptor holds, read without blocking and handed over one by one
// with the name each is of, for the watches of a folder.
#pragma once

#include <sys/inotify.h>

#include <functional>
#include <string_view>

namespace tsrdesk::files {

// Reads every event that waits on the inotify descriptor `fd` (non-blocking) and calls `each`
// with it and its name (empty for the folder itself); returns once none waits.
void read_folder_events(int fd,
                        const std::function<void(const inotify_event&, std::string_view)>& each);

}  // namespace tsrdesk::files
