// The pc module as a C library for the system's Lua: `local pc = require("tsrdesk")`.
#include <lua.hpp>

#include "apps/script/pc_module.h"

// The one symbol the library exports (everything else is built with hidden visibility).
extern "C" [[gnu::visibility("default")]] int luaopen_tsrdesk(lua_State* L) {
    return tsrdesk::script::open_pc_module(L);
}
