// What the files of the `pc` module share: the machine userdata and the helpers that every
// method uses. Internal to the script runner.
#pragma once

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/script/pc_module.h"
#include "platform/machine.h"

namespace tsrdesk::script::detail {

using namespace platform;

inline constexpr const char* kMachineType = "pc.machine";

// A Lua error raised inside a routine or a timer, carried through the machine as a C++
// exception.
class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CableLink;

struct ScriptMachine {
    std::unique_ptr<Machine> machine;
    std::uint16_t data_segment = 0;
    lua_State* current = nullptr;  // the Lua thread that routines and timers call Lua on
    std::vector<int> refs;         // Lua functions held by routines and timers
    ScriptSession* session = nullptr;
    // The cables plugged into this machine: they stay until one of their machines goes.
    std::vector<std::shared_ptr<CableLink>> cables;
    // Routines and timers of this machine running Lua now. While one runs, a method of the
    // machine is under way (a timer may come in the middle of a port access, with no routine
    // frame active), so the machine cannot be closed.
    int callbacks_running = 0;
};

// Counts a routine or timer of `sm` as running for its lifetime.
class CallbackScope {
  public:
    explicit CallbackScope(ScriptMachine& sm) : sm_(sm) { ++sm_.callbacks_running; }
    ~CallbackScope() { --sm_.callbacks_running; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

  private:
    ScriptMachine& sm_;
};

// Before a machine is closed or collected: the cables plugged into it are cut.
void cut_cables(ScriptMachine& sm);
// Inside pc.together, on each use of a machine by the method on L: the side running takes the
// machine up the first time; the other side's machine or a second one is a Lua error.
void take_up_for_together(lua_State* L, ScriptMachine& sm);
// Whether a running pc.together drives this machine, so that it may not be closed now.
bool driven_by_together(const ScriptMachine& sm);

// The machine userdata at argument 1.
ScriptMachine& self(lua_State* L);
// Its machine, made the one whose time error messages give; an error once it is closed.
Machine& machine_of(lua_State* L);

// A NonLocalExit (an alarm replacing its popup, a program's exit) has to pass through the Lua
// frames between its thrower and its catcher: it is parked in the session while Lua unwinds as
// for an error, and thrown again where the machine called into Lua.
//
// A Lua error from a routine or a timer inside the body already carries its place and its
// traceback: it goes on as it is, so nested callbacks give one message with the cause first.
template <typename Body>
int guarded(lua_State* L, ScriptSession& session, Body&& body) {
    std::string message;
    bool carried = false;
    try {
        return body();
    } catch (const ScriptError& e) {
        message = e.what();
        carried = true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (const NonLocalExit&) {
        session.passing = std::current_exception();
        message = "(control passing back through Lua)";
    }
    if (carried) {
        session.carried_error = message;
        lua_pushlstring(L, message.data(), message.size());
    } else {
        luaL_where(L, 1);
        lua_pushlstring(L, message.data(), message.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// Calls the function at the top of the stack with `nargs` arguments under a traceback handler;
// throws ScriptError with the message and traceback on failure, or passes on a NonLocalExit.
void call_lua(lua_State* L, ScriptSession& session, int nargs, int nresults);
// A registry reference to the function at `index`, released when the machine goes.
int keep_function(lua_State* L, ScriptMachine& sm, int index);
// The register table at `index` over the caller registers of the machine, DS = ES = the
// script's data segment.
Registers call_registers(ScriptMachine& sm, lua_State* L, int index);
// The integer argument at `index` checked against [low, high] as the value given, before
// anything narrows it; the error names `what`.
lua_Integer check_range(lua_State* L, int index, lua_Integer low, lua_Integer high,
                        const char* what);
// The same for an optional argument: `fallback` when it is absent or nil.
lua_Integer opt_range(lua_State* L, int index, lua_Integer low, lua_Integer high,
                      lua_Integer fallback, const char* what);
std::uint16_t check_u16(lua_State* L, int index, const char* what);
std::uint8_t check_u8(lua_State* L, int index, const char* what);
PitClocks check_seconds(lua_State* L, int index);
double seconds_of(PitClocks t);

// pc.machine{...}'s options as a machine profile.
MachineProfile profile_from_options(lua_State* L, int index);

// The methods of the other files, each list ended by {nullptr, nullptr}.
extern const luaL_Reg kMemoryMethods[];
extern const luaL_Reg kScreenMethods[];

// pc.cable(m1, m2) and its methods (registers the cable type on first use).
int new_cable(lua_State* L);
// pc.together(f1, f2); its upvalue is the ScriptSession.
int together(lua_State* L);

}  // namespace tsrdesk::script::detail
