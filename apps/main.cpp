// tsrdesk: the executable.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "apps/cli.h"

namespace {

// A standard stream the caller closed is opened on /dev/null the wrong way round: reading or
// writing it fails as before, and no file the process opens later takes its number, where a
// program's output or a book's text would land in the wrong file.
void hold_closed_standard_streams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = tsrdesk::app::run_command_line(args, std::cout, std::cerr);
    // A script's print writes to C's stdout, which std::cout does not see fail.
    if (status == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fprintf(stderr, "tsrdesk: cannot write to the standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return status;
}
