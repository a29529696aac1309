// Names of the resident programs.
#include "apps/script/program_registry.h"

#include <stdexcept>

#include "alarmpop/alarmpop.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::script {

// Every call builds a new program that the caller owns. Names must match exactly, case included.
// The error text lists the names by hand, so a new branch needs its name added there too.
std::unique_ptr<platform::Program> make_program(const std::string& name) {
    if (name == "sysserv") return std::make_unique<sysserv::SysServ>();
    if (name == "uiserv") return std::make_unique<uiserv::UiServ>();
    if (name == "alarmpop") return std::make_unique<alarmpop::AlarmPop>();
    throw std::invalid_argument("no program named \"" + name +
                                "\"; the programs are sysserv, uiserv and alarmpop");
}

}  // namespace tsrdesk::script
