// The Lua state of one script run: standard libraries, the preloaded `pc` module, `arg`.
#include "apps/script/script_runner.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "apps/script/pc_module.h"
#include "files/open_file.h"
#include "platform/machine.h"

namespace tsrdesk::script {

namespace {

struct LuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

// The bytes a Lua state holds, kept below a limit. Lua's own allocation, with a refusal that
// Lua turns into a collection and, failing that, the error "not enough memory".
struct MemoryBudget {
    std::size_t limit;
    std::size_t used;
};

void* budgeted_alloc(void* budget_ptr, void* block, std::size_t old_size, std::size_t new_size) {
    auto& budget = *static_cast<MemoryBudget*>(budget_ptr);
    // Without a block, `old_size` tells the kind of object to be made, not a size.
    const std::size_t held = block ? old_size : 0;
    if (new_size == 0) {
        std::free(block);
        budget.used -= std::min(held, budget.used);
        return nullptr;
    }
    if (new_size > held && new_size - held > budget.limit - std::min(budget.used, budget.limit))
        return nullptr;
    void* grown = std::realloc(block, new_size);
    if (grown) budget.used = budget.used - std::min(held, budget.used) + new_size;
    return grown;
}

int run_loaded(lua_State* L, int load_status, ScriptSession& session, std::size_t session_limit_mib,
               std::ostream& err) {
    int status = load_status;
    if (status == LUA_OK) {
        push_traceback_handler(L, session);
        lua_insert(L, -2);
        status = lua_pcall(L, 0, 0, -2);
    }
    if (status == LUA_OK) return 0;
    const char* message = lua_tostring(L, -1);
    err << "tsrdesk run: " << (message ? message : "error") << '\n';
    // Out of memory inside a routine or a timer, the error reaches here as a plain one.
    if (status == LUA_ERRMEM || (message && std::strstr(message, "not enough memory")))
        err << "(the script's Lua memory reached its limit of " << session_limit_mib
            << " MiB; run --memory MIB allows more)\n";
    if (session.last_machine)
        err << "(virtual time " << platform::describe_time(session.last_machine->now()) << ")\n";
    return 1;
}

using LuaState = std::unique_ptr<lua_State, LuaCloser>;

// A state with the standard libraries and `pc` preloaded, its memory within the budget. The
// budget is declared first, so that it outlives the state that allocates from it.
struct BudgetedState {
    std::unique_ptr<MemoryBudget> budget;
    LuaState state;
};

BudgetedState new_state(ScriptSession& session, std::size_t limit_mib) {
    BudgetedState made;
    // luaL_newstate's panic and warning functions are kept; its allocator is replaced at once,
    // the bytes it allocated counted.
    made.state.reset(luaL_newstate());
    if (!made.state) throw std::bad_alloc();
    lua_State* L = made.state.get();
    const std::size_t limit =
        limit_mib > SIZE_MAX / (1u << 20) ? SIZE_MAX : limit_mib * (std::size_t{1} << 20);
    const auto used = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 +
                      static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB));
    made.budget = std::make_unique<MemoryBudget>(MemoryBudget{limit, used});
    lua_setallocf(L, budgeted_alloc, made.budget.get());
    luaL_openlibs(L);
    preload_pc_module(L, session);
    return made;
}

// A script file read whole goes no further than this; Lua's own reader has no limit, but a
// script of more is no script a person wrote.
constexpr std::size_t kLargestScript = std::size_t{256} * 1024 * 1024;

// A UTF-8 byte order mark, and then a first line that begins with '#' (`#!/usr/bin/env tsrdesk
// run`), are skipped as the Lua interpreter skips them when it reads a file; the line end stays,
// so that line numbers in messages are the file's.
std::string_view without_first_line_comment(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.empty() || text.front() != '#') return text;
    const std::size_t end = text.find('\n');
    return end == std::string_view::npos ? std::string_view{} : text.substr(end);
}

ScriptSession session_for(const ScriptOptions& options, std::ostream& err) {
    ScriptSession session;
    session.trace = options.trace;
    session.trace_out = &err;
    session.code_time_limit_ms = options.code_time_limit_ms;
    session.code_instruction_limit = options.code_instruction_limit;
    return session;
}

}  // namespace

int run_script_source(const std::string& source, const std::string& chunk_name,
                      const ScriptOptions& options, std::ostream& err) {
    ScriptSession session = session_for(options, err);
    const BudgetedState state = new_state(session, options.lua_memory_mib);
    lua_State* L = state.state.get();
    const int load = luaL_loadbuffer(L, source.data(), source.size(), chunk_name.c_str());
    return run_loaded(L, load, session, options.lua_memory_mib, err);
}

int run_script(const std::string& path, const std::vector<std::string>& args,
               const ScriptOptions& options, std::ostream& err) {
    ScriptSession session = session_for(options, err);
    const BudgetedState state = new_state(session, options.lua_memory_mib);
    lua_State* L = state.state.get();
    lua_createtable(L, static_cast<int>(args.size()), 1);
    lua_pushstring(L, path.c_str());
    lua_seti(L, -2, 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        lua_pushstring(L, args[i].c_str());
        lua_seti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
    std::optional<std::string> source;
    try {
        // Opened without waiting on what the path turns out to be: a FIFO that no program
        // writes reads as empty instead of holding the run in open(2); `<(command)` still works.
        const files::OpenFile file = files::open_for_reading(path, files::Accept::FileOrPipe);
        source = files::read_to_end(file.fd.get(), kLargestScript);
    } catch (const files::OpenError& e) {
        err << "tsrdesk run: cannot open " << path << ": " << e.what() << '\n';
        return 1;
    }
    if (!source) {
        err << "tsrdesk run: " << path << " is larger than " << kLargestScript / (1024 * 1024)
            << " MiB: not a script\n";
        return 1;
    }
    const std::string_view text = without_first_line_comment(*source);
    const std::string chunk_name = "@" + path;
    const int load = luaL_loadbuffer(L, text.data(), text.size(), chunk_name.c_str());
    return run_loaded(L, load, session, options.lua_memory_mib, err);
}

}  // namespace tsrdesk::script
