// Meeting at a socket path: connect, or replace a stale socket and listen, under a lock file.
#include "cable/socket_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cable/cable_error.h"

namespace tsrdesk::cable {

namespace {

std::string quoted(const std::filesystem::path& path) {
    std::string text = path.string();
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

std::string reason() {
    return std::strerror(errno);
}

sockaddr_un address_of(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty()) throw CableError("cable: the socket path is empty: give it a file name");
    if (text.size() >= sizeof(address.sun_path))
        throw CableError("cable: the socket path " + quoted(path) + " is " +
                         std::to_string(text.size()) + " bytes long; a socket path takes at most " +
                         std::to_string(sizeof(address.sun_path) - 1) + ": choose a shorter one");
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

UniqueFd new_socket() {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) throw CableError("cable: cannot make a socket: " + reason());
    return fd;
}

constexpr std::chrono::seconds kLockPatience{1};

// Held while this side decides between joining and making the socket.
class PathLock {
  public:
    explicit PathLock(const std::filesystem::path& socket_path) {
        const std::filesystem::path lock_path = socket_path.string() + ".lock";
        fd_ = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_)
            throw CableError("cable: cannot open the lock file " + quoted(lock_path) + ": " +
                             reason() +
                             ": check that the directory exists and that you may write in it");
        // A desk holds the lock for a connect or a bind. One that holds it longer is stuck or
        // not a desk, and a desk taking the path over in the middle of its session must not
        // freeze on it.
        const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK)
                throw CableError("cable: cannot lock " + quoted(lock_path) + ": " + reason());
            if (std::chrono::steady_clock::now() >= give_up)
                throw CableError("cable: another program has held the lock file " +
                                 quoted(lock_path) +
                                 " for a second: close it, or give the cable another path");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    UniqueFd fd_;  // closing it releases the lock
};

// A connected socket, or none when nobody listens at the path any more.
UniqueFd try_connect(const std::filesystem::path& path, const sockaddr_un& address) {
    UniqueFd fd = new_socket();
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        if (!peer_is_same_user(fd.get()))
            throw CableError("cable: the desk listening at " + quoted(path) +
                             " runs as another user: give the cable a path of your own");
        return fd;
    }
    if (errno == ECONNREFUSED) return UniqueFd{};
    if (errno == EACCES || errno == EPERM)
        throw CableError("cable: no permission to connect to " + quoted(path) +
                         ": it belongs to another user's desk; give the cable a path of your own");
    if (errno == EAGAIN)
        throw CableError("cable: the desk at " + quoted(path) +
                         " does not take the connection (its queue is full); try again");
    throw CableError("cable: cannot connect to " + quoted(path) + ": " + reason());
}

UniqueFd make_listening(const std::filesystem::path& path, const sockaddr_un& address,
                        FileId& made) {
    UniqueFd fd = new_socket();
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw CableError("cable: cannot make the socket " + quoted(path) + ": " + reason());
    // Before listen() nobody can connect, so the mode is narrowed before anyone could use it.
    struct stat st {};
    if (::chmod(path.c_str(), 0600) != 0 || ::stat(path.c_str(), &st) != 0 ||
        ::listen(fd.get(), 4) != 0) {
        const std::string why = reason();
        ::unlink(path.c_str());
        throw CableError("cable: cannot listen at " + quoted(path) + ": " + why);
    }
    made = FileId{st.st_dev, st.st_ino};
    return fd;
}

}  // namespace

std::filesystem::path default_socket_path() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/')
        throw CableError(
            "cable: XDG_RUNTIME_DIR is not set, so there is no runtime directory for the socket: "
            "give the cable a path in a directory that only you can write to");
    return std::filesystem::path(dir) / "tsrdesk-cable";
}

Meeting meet_at(const std::filesystem::path& path) {
    const sockaddr_un address = address_of(path);
    const PathLock lock(path);
    Meeting meeting;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            throw CableError(
                "cable: " + quoted(path) +
                " exists and is not a socket: remove it or give the cable another path");
        meeting.connected = try_connect(path, address);
        if (meeting.connected) return meeting;
        // A socket file that nobody listens at: what a desk that died left behind.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw CableError("cable: cannot remove the stale socket " + quoted(path) + ": " +
                             reason());
    } else if (errno != ENOENT) {
        throw CableError("cable: cannot look at " + quoted(path) + ": " + reason());
    }
    meeting.listening = make_listening(path, address, meeting.made);
    return meeting;
}

void remove_socket_file(const std::filesystem::path& path, const FileId& made) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        FileId{st.st_dev, st.st_ino} == made)
        ::unlink(path.c_str());
}

bool peer_is_same_user(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

}  // namespace tsrdesk::cable
