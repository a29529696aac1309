// Reading Lua values from C++ without raising Lua errors (see lua_boundary.h).
#include "apps/script/lua_arguments.h"

#include <string>

#include "apps/script/lua_boundary.h"
#include "platform/text_format.h"

namespace tsrdesk::script::detail {

namespace {

bool has_metatable(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return false;
    lua_pop(L, 1);
    return true;
}

// The message of a failed lua_pcall, popped.
std::string take_error_message(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    std::string message =
        text ? text : std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    lua_pop(L, 1);
    return message;
}

// Runs `operation` on the values on top of the stack (`nargs` of them) under lua_pcall, leaving
// its one result.
void run_protected(lua_State* L, lua_CFunction operation, int nargs) {
    lua_pushcfunction(L, operation);
    lua_insert(L, -nargs - 1);
    if (lua_pcall(L, nargs, 1, 0) != LUA_OK) throw LuaError(take_error_message(L));
}

int protected_gettable(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

int protected_len(lua_State* L) {
    lua_len(L, 1);
    return 1;
}

// Replaces the key on top of the stack by t[key], t the value at `table` (an absolute index).
// Only a metamethod can raise an error here, so a plain table is read raw, and anything else
// protected.
int get_value(lua_State* L, int table) {
    if (lua_type(L, table) == LUA_TTABLE && !has_metatable(L, table)) return lua_rawget(L, table);
    lua_pushvalue(L, table);
    lua_insert(L, -2);
    run_protected(L, protected_gettable, 2);
    return lua_type(L, -1);
}

}  // namespace

void throw_type_error(lua_State* L, int index, const char* expected) {
    // The actual type as Lua's own messages name it: a userdata by the __name of its metatable.
    const int at = lua_absindex(L, index);
    const char* actual = nullptr;
    if (luaL_getmetafield(L, at, "__name") == LUA_TSTRING)
        actual = lua_tostring(L, -1);
    else if (lua_type(L, at) == LUA_TLIGHTUSERDATA)
        actual = "light userdata";
    else
        actual = luaL_typename(L, at);
    throw ArgumentError(index, std::string(expected) + " expected, got " + actual);
}

lua_Integer check_integer(lua_State* L, int index) {
    int is_integer = 0;
    const lua_Integer v = lua_tointegerx(L, index, &is_integer);
    if (is_integer) return v;
    if (lua_isnumber(L, index)) throw ArgumentError(index, "number has no integer representation");
    throw_type_error(L, index, "number");
}

lua_Number check_number(lua_State* L, int index) {
    int is_number = 0;
    const lua_Number v = lua_tonumberx(L, index, &is_number);
    if (!is_number) throw_type_error(L, index, "number");
    return v;
}

std::string_view check_string(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text) throw_type_error(L, index, "string");
    return {text, length};
}

std::optional<std::string> nul_refusal(std::string_view text, const char* what) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    return std::string(what) + " holds a NUL byte (byte " + std::to_string(nul + 1) + " of " +
           std::to_string(text.size()) + "); a path or a name cannot hold one";
}

std::string_view check_name(lua_State* L, int index, const char* what) {
    const std::string_view text = check_string(L, index);
    if (const auto why = nul_refusal(text, what)) throw ArgumentError(index, *why);
    return text;
}

std::string_view opt_name(lua_State* L, int index, std::string_view fallback, const char* what) {
    return lua_isnoneornil(L, index) ? fallback : check_name(L, index, what);
}

void check_type(lua_State* L, int index, int type) {
    if (lua_type(L, index) != type) throw_type_error(L, index, lua_typename(L, type));
}

void* check_userdata(lua_State* L, int index, const char* type_name) {
    void* data = luaL_testudata(L, index, type_name);
    if (!data) throw_type_error(L, index, type_name);
    return data;
}

lua_Integer opt_integer(lua_State* L, int index, lua_Integer fallback) {
    return lua_isnoneornil(L, index) ? fallback : check_integer(L, index);
}

std::string_view opt_string(lua_State* L, int index, std::string_view fallback) {
    return lua_isnoneornil(L, index) ? fallback : check_string(L, index);
}

int get_field(lua_State* L, int index, const char* name) {
    index = lua_absindex(L, index);
    lua_pushstring(L, name);
    return get_value(L, index);
}

int get_index(lua_State* L, int index, lua_Integer i) {
    index = lua_absindex(L, index);
    lua_pushinteger(L, i);
    return get_value(L, index);
}

lua_Integer length_of(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TTABLE && !has_metatable(L, index))
        return static_cast<lua_Integer>(lua_rawlen(L, index));
    lua_pushvalue(L, index);
    run_protected(L, protected_len, 1);
    int is_integer = 0;
    const lua_Integer n = lua_tointegerx(L, -1, &is_integer);
    lua_pop(L, 1);
    if (!is_integer) throw_error(L, "object length is not an integer");
    return n;
}

std::optional<std::string> unknown_key(lua_State* L, int index,
                                       std::span<const char* const> allowed) {
    index = lua_absindex(L, index);
    std::optional<std::string> found;
    lua_pushnil(L);
    while (!found && lua_next(L, index) != 0) {
        lua_pop(L, 1);  // the value; the key stays for lua_next
        // Only a string key is read as text: lua_tolstring would turn a number key into a
        // string in place and lose lua_next its place.
        if (lua_type(L, -1) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* key = lua_tolstring(L, -1, &length);
            const std::string_view name(key, length);
            bool known = false;
            for (const char* a : allowed)
                known = known || name == a;
            if (!known)
                found = "unknown key \"" + platform::with_nuls_shown(name.substr(0, 40)) +
                        (name.size() > 40 ? "...\"" : "\"");
        } else if (lua_isinteger(L, -1)) {
            found = "unknown key " + std::to_string(lua_tointeger(L, -1)) +
                    " (the table takes named keys only)";
        } else {
            found = std::string("unknown key of type ") + luaL_typename(L, -1) +
                    " (the table takes named keys only)";
        }
    }
    if (!found) return std::nullopt;
    lua_pop(L, 1);  // the key that lua_next stopped at
    std::string keys;
    for (const char* a : allowed)
        keys += (keys.empty() ? "" : ", ") + std::string(a);
    return *found + "; the keys are " + keys;
}

}  // namespace tsrdesk::script::detail
