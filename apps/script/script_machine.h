// What the files of the `pc` module share: the machine userdata and the helpers that every
// method uses. Internal to the module.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "apps/script/lua_arguments.h"
#include "apps/script/lua_boundary.h"
#include "apps/script/pc_module.h"
#include "platform/machine.h"

namespace tsrdesk::script::detail {

using namespace platform;

inline constexpr const char* kMachineType = "pc.machine";
// The registry field that holds the state's ScriptSession (light or full userdata).
inline constexpr const char* kSessionKey = "tsrdesk.session";

struct CableLink;

struct ScriptMachine {
    std::unique_ptr<Machine> machine;
    std::uint16_t data_segment = 0;
    lua_State* current = nullptr;  // the Lua thread that routines and timers call Lua on
    std::unordered_set<int> refs;  // Lua functions held by routines and timers to come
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
// machine up the first time; the other side's machine or a second one is an error.
void take_up_for_together(lua_State* L, ScriptMachine& sm);
// Whether a running pc.together drives this machine, so that it may not be closed now.
bool driven_by_together(const ScriptMachine& sm);

// The session of the Lua state: the runner's, or the one the module made when it was loaded.
ScriptSession& session_of(lua_State* L);

// The machine userdata at argument 1.
ScriptMachine& self(lua_State* L);
// Its machine, made the one whose time error messages give; an error once it is closed.
Machine& machine_of(lua_State* L);

// Calls the function at the top of the stack with `nargs` arguments under a traceback handler;
// throws ScriptError with the message and traceback on failure, or passes on a NonLocalExit
// that went through the Lua frames parked in the session (see lua_entry).
void call_lua(lua_State* L, ScriptSession& session, int nargs, int nresults);
// A registry reference to the function at `index`, released when the machine goes.
int keep_function(lua_State* L, ScriptMachine& sm, int index);
// Pushes the function of `ref` and releases the reference: for a timer, which runs once.
void take_function(lua_State* L, ScriptMachine& sm, int ref);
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

// The methods of the other files, each behind lua_entry, each list ended by {nullptr, nullptr}.
extern const luaL_Reg kMemoryMethods[];
extern const luaL_Reg kScreenMethods[];
extern const luaL_Reg kDosMethods[];

// The bodies of pc.cable(m1, m2) (which registers the cable type and its methods on first use)
// and of pc.together(f1, f2), to run behind lua_entry.
int new_cable(lua_State* L);
int together(lua_State* L);

}  // namespace tsrdesk::script::detail
