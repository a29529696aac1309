// tsrdesk: the executable.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "apps/cli.h"

int main(int argc, char** argv) {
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
