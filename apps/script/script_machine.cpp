// The helpers that the methods of the `pc` module share.
#include "apps/script/script_machine.h"

#include <chrono>
#include <exception>
#include <utility>

#include "apps/script/register_table.h"

namespace tsrdesk::script::detail {

ScriptMachine& self(lua_State* L) {
    return *static_cast<ScriptMachine*>(luaL_checkudata(L, 1, kMachineType));
}

Machine& machine_of(lua_State* L) {
    ScriptMachine& sm = self(L);
    if (!sm.machine) luaL_error(L, "this machine has been closed");
    take_up_for_together(L, sm);
    sm.current = L;
    sm.session->last_machine = sm.machine.get();
    return *sm.machine;
}

// Runs `body`; a C++ exception from it becomes a Lua error at the script's line.
// Calls the function at the top of the stack with `nargs` arguments under a traceback handler;
// throws ScriptError with the message and traceback on failure.
void call_lua(lua_State* L, ScriptSession& session, int nargs, int nresults) {
    const int function = lua_gettop(L) - nargs;
    lua_pushcfunction(L, [](lua_State* S) -> int {
        const char* msg = lua_tostring(S, 1);
        luaL_traceback(S, S, msg ? msg : "(error object is not a string)", 1);
        return 1;
    });
    lua_insert(L, function);
    const int status = lua_pcall(L, nargs, nresults, function);
    lua_remove(L, function);
    if (status != LUA_OK) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error in Lua code";
        lua_pop(L, 1);
        if (session.passing) std::rethrow_exception(std::exchange(session.passing, nullptr));
        throw ScriptError(message);
    }
}

int keep_function(lua_State* L, ScriptMachine& sm, int index) {
    luaL_checktype(L, index, LUA_TFUNCTION);
    lua_pushvalue(L, index);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    sm.refs.push_back(ref);
    return ref;
}

Registers call_registers(ScriptMachine& sm, lua_State* L, int index) {
    Registers base = sm.machine->caller_registers();
    base.ds = base.es = sm.data_segment;
    return registers_from_table(L, index, base);
}

std::uint16_t check_u16(lua_State* L, int index, const char* what) {
    const lua_Integer v = luaL_checkinteger(L, index);
    if (v < 0 || v > 0xFFFF)
        luaL_error(L, "%s must be from 0 to 65535, not %d", what, static_cast<int>(v));
    return static_cast<std::uint16_t>(v);
}

std::uint8_t check_u8(lua_State* L, int index, const char* what) {
    const lua_Integer v = luaL_checkinteger(L, index);
    if (v < 0 || v > 0xFF)
        luaL_error(L, "%s must be from 0 to 255, not %d", what, static_cast<int>(v));
    return static_cast<std::uint8_t>(v);
}

PitClocks check_seconds(lua_State* L, int index) {
    const lua_Number s = luaL_checknumber(L, index);
    if (!(s >= 0) || s > 1e7)
        luaL_error(L, "seconds must be from 0 to 10000000, not %f", static_cast<double>(s));
    return to_pit_clocks(std::chrono::duration<double>(s));
}

double seconds_of(PitClocks t) {
    return std::chrono::duration<double>(t).count();
}

}  // namespace tsrdesk::script::detail
