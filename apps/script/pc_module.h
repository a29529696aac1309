// The Lua module `pc`: machines and everything a script does with them.
#pragma once

#include <exception>
#include <functional>
#include <iosfwd>
#include <lua.hpp>
#include <string>

#include "platform/machine.h"

namespace tsrdesk::script {

namespace detail {
class TogetherRun;
}

// What the host of the module shares with it: tracing, and the machine used last (for the
// virtual time in error messages). One session per Lua state.
struct ScriptSession {
    bool trace = false;
    std::ostream* trace_out = nullptr;
    const platform::Machine* last_machine = nullptr;
    // A NonLocalExit on its way through Lua frames.
    std::exception_ptr passing;
    // The pc.together under way, if any.
    detail::TogetherRun* together = nullptr;
    // The last Lua error that left a routine or a timer, with its traceback: when it reaches
    // an outer traceback handler it gets no second traceback.
    std::string carried_error;
    // The limits of one run of machine code that each machine of the session takes.
    std::int64_t code_time_limit_ms = 0;
    std::uint64_t code_instruction_limit = 0;
};

// Pushes a message handler for lua_pcall that adds a traceback to an error message, except to
// one that already carries its traceback out of a routine or a timer.
void push_traceback_handler(lua_State* L, ScriptSession& session);

// Registers the module in package.preload as `pc` and as `tsrdesk` (one table for both names),
// so that a script written for the system's Lua runs here too; `session` must outlive the
// Lua state.
void preload_pc_module(lua_State* L, ScriptSession& session);

// The C function behind require("tsrdesk") in a Lua that loads the module as a C library:
// pushes the module's table, with a session of its own that the state frees when it closes.
int open_pc_module(lua_State* L);

}  // namespace tsrdesk::script
