// Arguments and table fields as the C++ bodies behind lua_entry read them: a value refused is
// an ArgumentError thrown, with the message the matching luaL_check function gives, and a read
// that may run a metamethod of the script runs protected, its error thrown as a LuaError.
#pragma once

#include <lua.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tsrdesk::script::detail {

// "number expected, got string" for the value at `index`, as an ArgumentError.
[[noreturn]] void throw_type_error(lua_State* L, int index, const char* expected);

lua_Integer check_integer(lua_State* L, int index);
lua_Number check_number(lua_State* L, int index);
// The string (or number, converted in place) at `index`; it lives as long as that value stays
// on the stack.
std::string_view check_string(lua_State* L, int index);
// The string at `index` where a path or a name is wanted (`what`: "the path"). A NUL byte in
// it would cut it short where the system reads it, and the file or name used would be another
// than the one given, so a string with one is refused.
std::string_view check_name(lua_State* L, int index, const char* what);
std::string_view opt_name(lua_State* L, int index, std::string_view fallback, const char* what);
// The reason for refusing `text` as `what`: it holds a NUL byte; nothing when it holds none.
std::optional<std::string> nul_refusal(std::string_view text, const char* what);
void check_type(lua_State* L, int index, int type);
// The full userdata at `index` whose metatable is the registry's `type_name`.
void* check_userdata(lua_State* L, int index, const char* type_name);

lua_Integer opt_integer(lua_State* L, int index, lua_Integer fallback);
std::string_view opt_string(lua_State* L, int index, std::string_view fallback);

// Push t[name] or t[i] for the value t at `index` and return the type of what was pushed.
int get_field(lua_State* L, int index, const char* name);
int get_index(lua_State* L, int index, lua_Integer i);
// #t, with __len, as an integer.
lua_Integer length_of(lua_State* L, int index);

// For a table of named fields (options, registers): "unknown key \"bogus\"; the keys are a, b,
// c" for the first key of the table at `index` that is none of `allowed`, read raw; nothing
// when every key is one of them. A misspelt key would otherwise be passed over unseen.
std::optional<std::string> unknown_key(lua_State* L, int index,
                                       std::span<const char* const> allowed);

}  // namespace tsrdesk::script::detail
