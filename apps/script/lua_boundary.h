// The boundary between Lua and the C++ of the pc module, safe with Lua built as C or as C++.
//
// Lua built as C (the system's lua5.4) raises an error with longjmp, which skips the destructors
// of the C++ frames it leaves; built as C++ (the script runner's), it throws. So the module keeps
// two rules: no Lua error is raised while a C++ object with a destructor lives in a frame that
// the error would leave, and no C++ exception reaches a Lua frame. Every C function given to Lua
// is lua_entry<body>: the body reports errors by throwing, and lua_entry raises the Lua error
// once the body's frames are gone. A body calls Lua only through lua_pcall, and reads arguments
// and tables through lua_arguments.h, which throws instead of raising and runs the script's
// metamethods protected. Only a memory error of the Lua core itself can still jump through a
// body, as it can through any C code that pushes a value.
#pragma once

#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "platform/machine_fault.h"

namespace tsrdesk::script::detail {

// An argument refused: raised as luaL_argerror raises it ("bad argument #2 to 'int' (...)").
// `index` is the index as the check was given it (a negative one counts from the top).
class ArgumentError : public std::runtime_error {
  public:
    ArgumentError(int index, const std::string& why) : std::runtime_error(why), index_(index) {}
    [[nodiscard]] int index() const { return index_; }

  private:
    int index_;
};

// A Lua error value that C++ code met in a protected call, raised again as it stands.
class LuaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A Lua error that left a routine or a timer, with its traceback, carried through the machine
// back to the method that started it.
class ScriptError : public LuaError {
  public:
    using LuaError::LuaError;
};

// Throws std::runtime_error with the message lua_pushfstring makes of `format` and the values
// after it; lua_entry raises it with the caller's place in front, as luaL_error does.
[[noreturn]] void throw_error(lua_State* L, const char* format, ...);

// What lua_entry raises once the body is gone: the message is on the top of the stack.
struct PendingError {
    int argument = 0;  // the argument refused, or 0 (no index) for an error of the call
};

// In the catch clause of lua_entry: pushes the error's message and says how to raise it. A
// NonLocalExit is parked in the session to be thrown again where the machine called into Lua.
PendingError push_error(lua_State* L, const std::exception& e);
PendingError park_non_local_exit(lua_State* L);
// Raises the pending error; never returns.
int raise_error(lua_State* L, PendingError pending);

// The C function for Lua that runs Body with the boundary's rules (see the top of this file).
// It has no catch (...) on purpose: in the C++ build, Lua's own errors are exceptions of a type
// of Lua's, raised by a lua_call inside the body, and they must pass on to their lua_pcall.
template <int (*Body)(lua_State*)>
int lua_entry(lua_State* L) {
    PendingError pending;
    try {
        return Body(L);
    } catch (const std::exception& e) {
        pending = push_error(L, e);
    } catch (const platform::NonLocalExit&) {
        pending = park_non_local_exit(L);
    }
    return raise_error(L, pending);
}

}  // namespace tsrdesk::script::detail
