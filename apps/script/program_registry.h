// The resident programs a script or the desk can load, by name.
#pragma once

#include <memory>
#include <string>

#include "platform/program.h"

namespace tsrdesk::script {

// "sysserv", "uiserv" or "alarmpop"; throws std::invalid_argument naming the program when it
// is unknown or not built.
std::unique_ptr<platform::Program> make_program(const std::string& name);

}  // namespace tsrdesk::script
