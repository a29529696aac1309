// tsrdesk: the executable.
#include <iostream>
#include <string>
#include <vector>

#include "apps/cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tsrdesk::app::run_command_line(args, std::cout, std::cerr);
}
