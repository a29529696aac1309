// The Lua module `pc`: machines and everything a script does with them.
#pragma once

#include <exception>
#include <functional>
#include <iosfwd>
#include <lua.hpp>

#include "platform/machine.h"

namespace tsrdesk::script {

namespace detail {
class TogetherRun;
}

// What the runner shares with the module: tracing, and the machine used last (for the virtual
// time in error messages).
struct ScriptSession {
    bool trace = false;
    std::ostream* trace_out = nullptr;
    const platform::Machine* last_machine = nullptr;
    // A NonLocalExit on its way through Lua frames.
    std::exception_ptr passing;
    // The pc.together under way, if any.
    detail::TogetherRun* together = nullptr;
};

// Registers `pc` in package.preload; `session` must outlive the Lua state.
void preload_pc_module(lua_State* L, ScriptSession& session);

}  // namespace tsrdesk::script
