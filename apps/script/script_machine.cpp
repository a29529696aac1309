// The helpers that the methods of the `pc` module share.
#include "apps/script/script_machine.h"

#include <cassert>
#include <chrono>
#include <exception>
#include <utility>

#include "apps/script/register_table.h"

namespace tsrdesk::script {

void push_traceback_handler(lua_State* L, ScriptSession& session) {
    // The handler uses nothing but the Lua API and throws nothing, so it needs no lua_entry.
    lua_pushlightuserdata(L, &session);
    lua_pushcclosure(
        L,
        [](lua_State* S) -> int {
            const auto& session =
                *static_cast<const ScriptSession*>(lua_touserdata(S, lua_upvalueindex(1)));
            const char* msg = lua_tostring(S, 1);
            if (!msg)
                msg = lua_pushfstring(S, "(error object is a %s value)", luaL_typename(S, 1));
            else if (session.carried_error == msg)
                return 1;
            luaL_traceback(S, S, msg, 1);
            return 1;
        },
        1);
}

}  // namespace tsrdesk::script

namespace tsrdesk::script::detail {

ScriptSession& session_of(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kSessionKey);
    auto* session = static_cast<ScriptSession*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    assert(session && "the pc module's functions exist only once it has a session");
    return *session;
}

ScriptMachine& self(lua_State* L) {
    return *static_cast<ScriptMachine*>(check_userdata(L, 1, kMachineType));
}

Machine& machine_of(lua_State* L) {
    ScriptMachine& sm = self(L);
    if (!sm.machine) throw_error(L, "this machine has been closed");
    take_up_for_together(L, sm);
    // Routines and timers run Lua on the thread of the outermost method that runs the machine,
    // which is alive for as long as they can be called. A method called from inside them keeps
    // that thread: it may come from a coroutine that is dead and collected by the time the
    // next timer comes.
    if (sm.machine->nesting_depth() == 0) sm.current = L;
    sm.session->last_machine = sm.machine.get();
    return *sm.machine;
}

void call_lua(lua_State* L, ScriptSession& session, int nargs, int nresults) {
    const int function = lua_gettop(L) - nargs;
    push_traceback_handler(L, session);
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
    check_type(L, index, LUA_TFUNCTION);
    lua_pushvalue(L, index);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    sm.refs.insert(ref);
    return ref;
}

void take_function(lua_State* L, ScriptMachine& sm, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    sm.refs.erase(ref);
}

namespace {

// Whether the register table at `index` gives SS or SP.
bool names_a_stack(lua_State* L, int index) {
    if (!lua_istable(L, index)) return false;
    bool named = false;
    for (const char* name : {"ss", "sp"}) {
        const bool given = get_field(L, index, name) != LUA_TNIL;
        lua_pop(L, 1);
        named = named || given;
    }
    return named;
}

}  // namespace

Registers call_registers(ScriptMachine& sm, lua_State* L, int index) {
    Registers base = sm.machine->caller_registers();
    base.ds = base.es = sm.data_segment;
    // A call made while the machine runs (from a routine, or from a timer that came while a
    // call waits) and given no stack runs on the stack of the code running now, its frame
    // pushed below that code's SS:SP as a hardware interrupt's would be. On the caller stack's
    // top it would overwrite the frame of the call still under way, and that call would return
    // with the nested one's flags.
    if (sm.machine->nesting_depth() > 0 && !names_a_stack(L, index)) {
        const Registers& running = sm.machine->running_registers();
        base.ss = running.ss;
        base.sp = running.sp;
    }
    return registers_from_table(L, index, base);
}

lua_Integer check_range(lua_State* L, int index, lua_Integer low, lua_Integer high,
                        const char* what) {
    const lua_Integer v = check_integer(L, index);
    if (v < low || v > high)
        throw_error(L, "%s must be from %I to %I, not %I", what, static_cast<LUAI_UACINT>(low),
                    static_cast<LUAI_UACINT>(high), static_cast<LUAI_UACINT>(v));
    return v;
}

lua_Integer opt_range(lua_State* L, int index, lua_Integer low, lua_Integer high,
                      lua_Integer fallback, const char* what) {
    return lua_isnoneornil(L, index) ? fallback : check_range(L, index, low, high, what);
}

std::uint16_t check_u16(lua_State* L, int index, const char* what) {
    return static_cast<std::uint16_t>(check_range(L, index, 0, 0xFFFF, what));
}

std::uint8_t check_u8(lua_State* L, int index, const char* what) {
    return static_cast<std::uint8_t>(check_range(L, index, 0, 0xFF, what));
}

PitClocks check_seconds(lua_State* L, int index) {
    const lua_Number s = check_number(L, index);
    if (!(s >= 0) || s > 1e7)
        throw_error(L, "seconds must be from 0 to 10000000, not %f", static_cast<double>(s));
    return to_pit_clocks(std::chrono::duration<double>(s));
}

double seconds_of(PitClocks t) {
    return std::chrono::duration<double>(t).count();
}

}  // namespace tsrdesk::script::detail
