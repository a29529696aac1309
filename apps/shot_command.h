// `tsrdesk shot`: the headless demo's last screen as a PNG.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

// `args` starts with "shot". Exit status: 0 written, 2 usage error (the message and the usage
// go to `err`). A picture that cannot be written throws picture::PictureError.
int run_shot_command(const std::vector<std::string>& args, std::ostream& err);

}  // namespace tsrdesk::app
