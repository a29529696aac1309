// Raising the errors that C++ bodies of the pc module throw, once their frames are gone.
#include "apps/script/lua_boundary.h"

#include <cstdarg>
#include <exception>

#include "apps/script/script_machine.h"

namespace tsrdesk::script::detail {

void throw_error(lua_State* L, const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    const char* text = lua_pushvfstring(L, format, values);
    va_end(values);
    std::runtime_error error(text);
    lua_pop(L, 1);
    throw error;
}

PendingError push_error(lua_State* L, const std::exception& e) {
    if (const auto* refused = dynamic_cast<const ArgumentError*>(&e)) {
        lua_pushstring(L, refused->what());
        return {refused->index()};
    }
    if (dynamic_cast<const ScriptError*>(&e)) {
        // It has its traceback: the handler of an outer call must not add another.
        session_of(L).carried_error = e.what();
        lua_pushstring(L, e.what());
    } else if (dynamic_cast<const LuaError*>(&e)) {
        lua_pushstring(L, e.what());
    } else {
        luaL_where(L, 1);
        lua_pushstring(L, e.what());
        lua_concat(L, 2);
    }
    return {};
}

PendingError park_non_local_exit(lua_State* L) {
    session_of(L).passing = std::current_exception();
    lua_pushliteral(L, "(control passing back through Lua)");
    return {};
}

int raise_error(lua_State* L, PendingError pending) {
    if (pending.argument != 0) return luaL_argerror(L, pending.argument, lua_tostring(L, -1));
    return lua_error(L);
}

}  // namespace tsrdesk::script::detail
