// `tsrdesk shot`: the headless demo's last screen as a PNG.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::app {

// `args` starts with "shot". Exit status: 0 written (and said on `out` when OUT.png is a
// file), 2 usage error (the reason and a pointer to --help go to `err`). A picture that cannot
// be written throws picture::PictureError.
int run_shot_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tsrdesk::app
