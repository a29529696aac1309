// The Lua state of one script run: standard libraries, the preloaded `pc` module, `arg`.
#include "apps/script/script_runner.h"

#include <lua.hpp>
#include <memory>
#include <ostream>

#include "apps/script/pc_module.h"
#include "platform/machine.h"

namespace tsrdesk::script {

namespace {

struct LuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

int run_loaded(lua_State* L, int load_status, ScriptSession& session, std::ostream& err) {
    int status = load_status;
    if (status == LUA_OK) {
        push_traceback_handler(L, session);
        lua_insert(L, -2);
        status = lua_pcall(L, 0, 0, -2);
    }
    if (status == LUA_OK) return 0;
    const char* message = lua_tostring(L, -1);
    err << "tsrdesk run: " << (message ? message : "error") << '\n';
    if (session.last_machine)
        err << "(virtual time " << platform::describe_time(session.last_machine->now()) << ")\n";
    return 1;
}

using LuaState = std::unique_ptr<lua_State, LuaCloser>;

// A state with the standard libraries and `pc` preloaded.
LuaState new_state(ScriptSession& session) {
    LuaState state(luaL_newstate());
    luaL_openlibs(state.get());
    preload_pc_module(state.get(), session);
    return state;
}

}  // namespace

int run_script_source(const std::string& source, const std::string& chunk_name,
                      const ScriptOptions& options, std::ostream& err) {
    ScriptSession session{options.trace, &err, nullptr, nullptr, nullptr, {}};
    const LuaState state = new_state(session);
    lua_State* L = state.get();
    const int load = luaL_loadbuffer(L, source.data(), source.size(), chunk_name.c_str());
    return run_loaded(L, load, session, err);
}

int run_script(const std::string& path, const std::vector<std::string>& args,
               const ScriptOptions& options, std::ostream& err) {
    ScriptSession session{options.trace, &err, nullptr, nullptr, nullptr, {}};
    const LuaState state = new_state(session);
    lua_State* L = state.get();
    lua_createtable(L, static_cast<int>(args.size()), 1);
    lua_pushstring(L, path.c_str());
    lua_seti(L, -2, 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        lua_pushstring(L, args[i].c_str());
        lua_seti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
    const int load = luaL_loadfile(L, path.c_str());
    if (load == LUA_ERRFILE) {
        // Lua's message names the file and the reason: "cannot open x.lua: No such file ...".
        err << "tsrdesk run: " << lua_tostring(L, -1) << '\n';
        return 1;
    }
    return run_loaded(L, load, session, err);
}

}  // namespace tsrdesk::script
