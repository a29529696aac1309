// Where two desks meet: a Unix-domain socket at a path in the file system, made by the first
// to come and joined by the second.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "cable/unique_fd.h"

namespace tsrdesk::cable {

// $XDG_RUNTIME_DIR/tsrdesk-cable: the user's runtime directory, which only the user can enter.
// CableError when XDG_RUNTIME_DIR is not set to an absolute path.
std::filesystem::path default_socket_path();

// A file's identity, to tell the socket this side made from a newer one at the same path.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// One side's end of the meeting: a socket joined to the peer that listens at the path, or the
// listening socket this side made there. Both sockets are non-blocking.
struct Meeting {
    UniqueFd connected;
    UniqueFd listening;
    FileId made;  // the socket file, when listening
};

// Joins whoever listens at `path`, or else makes a listening socket there, readable and
// writable by its owner only, replacing a socket file that nobody listens at any more (the
// remains of a desk that died). A lock file beside it (`path` + ".lock") keeps two desks that
// start at once from both replacing it. Throws CableError when the path is too long, exists
// and is not a socket, belongs to another user, or cannot be made, or when another program
// holds the lock for more than a second.
Meeting meet_at(const std::filesystem::path& path);

// Removes the socket file this side made, unless another has taken its place.
void remove_socket_file(const std::filesystem::path& path, const FileId& made);

// Whether the process at the other end of the socket `fd` runs as this user.
bool peer_is_same_user(int fd);

}  // namespace tsrdesk::cable
