// DOS programs from a script: m:drive(dir) makes a host folder drive C:, m:exec(path [, args])
// runs a .COM or .EXE file from it and gives its return code.
#include "apps/script/script_machine.h"
#include "platform/dos.h"

namespace tsrdesk::script::detail {

namespace {

// m:drive(dir): the folder becomes drive C: and its root the current folder.
int m_drive(lua_State* L) {
    Machine& m = machine_of(L);
    m.dos().mount_drive(std::string(check_name(L, 2, "the drive folder")));
    return 0;
}

// m:exec(path [, args]): args is the command tail's text, or a table of words joined by single
// spaces; returns the program's return code and whether it stayed resident.
int m_exec(lua_State* L) {
    Machine& m = machine_of(L);
    const std::string path(check_name(L, 2, "the program's name"));
    std::string tail;
    if (lua_istable(L, 3)) {
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, 3));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, 3, i);
            if (lua_type(L, -1) != LUA_TSTRING) throw ArgumentError(3, "the arguments are strings");
            if (!tail.empty()) tail += ' ';
            tail += lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    } else if (!lua_isnoneornil(L, 3)) {
        tail = std::string(check_string(L, 3));
    }
    if (!m.dos().drive().mounted())
        throw_error(L, "m:exec(\"%s\"): no folder is drive C: yet; call m:drive(dir) first",
                    path.c_str());
    const ProgramResult result = m.dos().exec_file(path, tail);
    lua_pushinteger(L, result.exit_code);
    lua_pushboolean(L, result.resident);
    return 2;
}

}  // namespace

const luaL_Reg kDosMethods[] = {
    {"drive", lua_entry<m_drive>},
    {"exec", lua_entry<m_exec>},
    {nullptr, nullptr},
};

}  // namespace tsrdesk::script::detail
