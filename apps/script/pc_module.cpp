// The `pc` module: a machine is a full userdata that owns a Machine; its methods map to the
// platform's C++ API. C++ exceptions never cross Lua frames: each method runs behind lua_entry,
// which turns them into Lua errors, and each routine or timer that calls Lua turns a Lua error
// into a C++ exception that unwinds the machine back to the method that started it.
#include "apps/script/pc_module.h"

#include <chrono>
#include <exception>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apps/script/key_names.h"
#include "apps/script/program_registry.h"
#include "apps/script/register_table.h"
#include "apps/script/script_machine.h"
#include "platform/dos.h"
#include "platform/text_format.h"

namespace tsrdesk::script {

namespace {

using namespace detail;

void trace_interrupt(std::ostream& out, const Machine::InterruptTrace& t) {
    out << std::string(static_cast<std::size_t>(2 * t.depth), ' ') << (t.out ? "<- " : "-> ")
        << "INT " << hex(t.vector, 2) << 'h' << (t.hardware ? " (IRQ)" : "") << ' '
        << to_string(t.out ? *t.out : t.in) << '\n';
}

// --- pc.machine{...} ---------------------------------------------------------------------

// DS and ES of calls on a bare machine, which has no DOS to allocate the script's segment.
constexpr std::uint16_t kBareDataSegment = 0x1000;

void trace_instruction(std::ostream& out, const Registers& r, const std::string& text) {
    std::string line = to_string(FarPtr{r.cs, r.ip}) + "  " + text;
    if (line.size() < 44) line.resize(44, ' ');
    out << line << "  " << to_string(r) << '\n';
}

int new_machine(lua_State* L) {
    ScriptSession& session = session_of(L);
    MachineProfile profile = profile_from_options(L, 1);
    int mode = -1;
    bool bare = false;
    if (lua_istable(L, 1)) {
        if (get_field(L, 1, "mode") != LUA_TNIL) mode = check_u8(L, -1, "mode");
        lua_pop(L, 1);
        if (get_field(L, 1, "bare") != LUA_TNIL) {
            check_type(L, -1, LUA_TBOOLEAN);
            bare = lua_toboolean(L, -1) != 0;
        }
        lua_pop(L, 1);
    }
    if (bare && mode >= 0) throw_error(L, "a bare machine has no BIOS to set a video mode");
    auto* sm = static_cast<ScriptMachine*>(lua_newuserdatauv(L, sizeof(ScriptMachine), 0));
    new (sm) ScriptMachine{};
    luaL_setmetatable(L, kMachineType);
    sm->session = &session;
    sm->current = L;
    sm->machine = std::make_unique<Machine>(std::move(profile), bare ? Boot::Bare : Boot::Full);
    sm->machine->set_machine_code_limits(
        to_pit_clocks(std::chrono::milliseconds(session.code_time_limit_ms)),
        session.code_instruction_limit);
    if (bare) {
        sm->data_segment = kBareDataSegment;
    } else {
        const auto data = sm->machine->dos().allocate(0x1000);  // 64 KiB for the script
        if (!data) throw MachineFault("no memory for the script's data segment");
        sm->data_segment = *data;
    }
    if (mode >= 0) {
        Registers r = sm->machine->caller_registers();
        r.ax = static_cast<std::uint16_t>(mode);
        sm->machine->interrupt(0x10, r);
    }
    if (session.trace && session.trace_out) {
        sm->machine->set_tracer([out = session.trace_out](const Machine::InterruptTrace& t) {
            trace_interrupt(*out, t);
        });
        sm->machine->set_instruction_tracer(
            [out = session.trace_out](const Registers& r, const std::string& text) {
                trace_instruction(*out, r, text);
            });
        if (!bare)
            sm->machine->dos().set_trace(
                [out = session.trace_out](const std::string& s) { *out << "dos: " << s << '\n'; });
    }
    session.last_machine = sm->machine.get();
    return 1;
}

// A machine that runs (a method of it under way, possibly parked in a side of pc.together) is
// used by the frames of that method: freeing it under them would leave them on freed memory.
void refuse_close_while_running(lua_State* L, const ScriptMachine& sm) {
    if (driven_by_together(sm))
        throw_error(L, "a machine cannot be closed while pc.together drives it");
    if (sm.machine && (sm.machine->nesting_depth() > 0 || sm.callbacks_running > 0))
        throw_error(L,
                    "a machine cannot be closed while it runs (from inside a routine or a timer)");
}

// Releases all that the machine holds. The userdata is left an empty shell, with nothing its
// destructor would free, so a second call (the collector after m:close(), or a script calling
// __gc itself) finds nothing to do. A script that calls it on a running machine is refused as
// m:close() is. The collector finds a running machine only while the state closes under it
// (os.exit(code, true) from a routine), with no Lua frame left below the finaliser: the frames
// that run the machine never resume then, and it is freed.
int machine_gc(lua_State* L) {
    auto& sm = *static_cast<ScriptMachine*>(check_userdata(L, 1, kMachineType));
    lua_Debug caller;
    if (lua_getstack(L, 1, &caller)) refuse_close_while_running(L, sm);
    if (sm.session && sm.session->last_machine == sm.machine.get())
        sm.session->last_machine = nullptr;
    cut_cables(sm);
    sm.machine.reset();
    for (const int ref : std::exchange(sm.refs, {}))
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return 0;
}

// --- methods -------------------------------------------------------------------------------

int m_load(lua_State* L) {
    Machine& m = machine_of(L);
    auto program = make_program(std::string(check_name(L, 2, "the program's name")));
    const ProgramResult result = m.load(std::move(program));
    lua_pushinteger(L, result.psp);
    return 1;
}

int m_int(lua_State* L) {
    Machine& m = machine_of(L);
    const auto n = check_u8(L, 2, "interrupt number");
    Registers r = call_registers(self(L), L, 3);
    m.interrupt(n, r);
    push_registers(L, r);
    return 1;
}

int m_call(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr target{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    Registers r = call_registers(self(L), L, 4);
    m.far_call(target, r);
    push_registers(L, r);
    return 1;
}

int m_chain(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr target{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    Registers r = call_registers(self(L), L, 4);
    m.chain(target, r);
    push_registers(L, r);
    return 1;
}

// m:step(regs [, n]): at most n instructions of machine code from the registers given; the
// registers after, the instructions run and whether a HLT ended the run.
int m_step(lua_State* L) {
    Machine& m = machine_of(L);
    Registers r = call_registers(self(L), L, 2);
    const auto n = static_cast<std::uint64_t>(
        opt_range(L, 3, 0, std::numeric_limits<std::int32_t>::max(), 1, "instruction count"));
    const Machine::StepResult result = m.step(r, n);
    push_registers(L, r);
    lua_pushinteger(L, static_cast<lua_Integer>(result.instructions));
    lua_pushboolean(L, result.halted);
    return 3;
}

// m:a20([on]): the A20 gate, set first when `on` is given.
int m_a20(lua_State* L) {
    Machine& m = machine_of(L);
    if (!lua_isnoneornil(L, 2)) {
        check_type(L, 2, LUA_TBOOLEAN);
        m.set_a20(lua_toboolean(L, 2) != 0);
    }
    lua_pushboolean(L, m.a20());
    return 1;
}

// The Lua side of one routine call: fn(t) with the register table t, then the changes made in
// t and those of a returned table. It runs under call_lua's protection, so that a register
// value out of range is an error of the routine like any other.
struct RoutineCall {
    int function_ref;
    const Registers* shown;
    Registers* regs;
};

int run_routine(lua_State* S) {
    const auto& call = *static_cast<const RoutineCall*>(lua_touserdata(S, 1));
    lua_rawgeti(S, LUA_REGISTRYINDEX, call.function_ref);  // fn
    push_registers(S, *call.regs);                         // fn, t
    lua_pushvalue(S, -1);                                  // fn, t, t
    lua_rotate(S, -3, 1);                                  // t, fn, t
    // Unprotected on purpose: an error goes to call_lua's lua_pcall, whose handler takes the
    // traceback where it was raised, and leaves only this frame, which holds nothing to destroy.
    lua_call(S, 1, 1);  // t, result
    apply_changes(S, -2, *call.shown, *call.regs);
    if (lua_istable(S, -1)) apply_changes(S, -1, *call.shown, *call.regs);
    return 0;
}

// Room on the main thread's stack for the values a callback pushes before its call.
void need_stack(lua_State* S, int slots) {
    if (!lua_checkstack(S, slots))
        throw ScriptError("no room on the Lua stack for another routine or timer call");
}

// How a routine returns to machine code that reaches it: "retf" (the default), "iret" or
// "ret", with the bytes of arguments RETF n or RET n releases.
ReturnForm return_form(lua_State* L, int index) {
    const std::string_view name = opt_string(L, index, "retf");
    const auto release =
        static_cast<std::uint16_t>(opt_range(L, index + 1, 0, 0xFFFF, 0, "bytes released"));
    if (name == "retf") return ReturnForm::retf(release);
    if (name == "ret") return ReturnForm::ret(release);
    if (name == "iret" && release == 0) return ReturnForm::iret();
    if (name == "iret") throw_error(L, "an \"iret\" routine releases no arguments");
    throw_error(L, "a routine returns by \"retf\", \"iret\" or \"ret\", not \"%s\"",
                std::string(name).c_str());
}

int m_routine(lua_State* L) {
    ScriptMachine& sm = self(L);
    Machine& m = machine_of(L);
    const ReturnForm returns = return_form(L, 3);
    const int ref = keep_function(L, sm, 2);
    const FarPtr at = m.add_host_routine(
        [&sm, ref](Machine&, Registers& regs) {
            const CallbackScope running(sm);
            lua_State* S = sm.current;
            need_stack(S, 8);
            const Registers shown = regs;
            RoutineCall call{ref, &shown, &regs};
            lua_pushcfunction(S, lua_entry<run_routine>);
            lua_pushlightuserdata(S, &call);
            call_lua(S, *sm.session, 1, 0);
            // Reached by an interrupt, the routine's caller gets its flags from the stack: changed
            // flags go there, as a handler that reports in CF or ZF does it.
            const auto changed = static_cast<std::uint16_t>(shown.flags ^ regs.flags);
            if (changed != 0 && sm.machine->returns_with_iret()) {
                const FarPtr saved = regs.stack_top().plus(4);
                const std::uint16_t word = sm.machine->memory().read16(saved);
                sm.machine->memory().write16(
                    saved, static_cast<std::uint16_t>((word & ~changed) | (regs.flags & changed)));
            }
        },
        returns);
    lua_pushinteger(L, at.segment);
    lua_pushinteger(L, at.offset);
    return 2;
}

int m_keys(lua_State* L) {
    Machine& m = machine_of(L);
    const int n = lua_gettop(L);
    for (int i = 2; i <= n; ++i)
        check_string(L, i);
    std::vector<KeyEvent> events;
    for (int i = 2; i <= n; ++i) {
        const auto parsed = parse_keys(check_string(L, i));
        events.insert(events.end(), parsed.begin(), parsed.end());
    }
    m.keyboard().type(events);
    return 0;
}

int m_advance(lua_State* L) {
    Machine& m = machine_of(L);
    m.idle(check_seconds(L, 2));
    return 0;
}

int m_after(lua_State* L) {
    ScriptMachine& sm = self(L);
    Machine& m = machine_of(L);
    const PitClocks d = check_seconds(L, 2);
    const int ref = keep_function(L, sm, 3);
    // The function may type, so a program waiting for a key meanwhile waits for it.
    m.keyboard().promise_input();
    m.schedule(m.now() + d, [&sm, ref] {
        sm.machine->keyboard().keep_promise();
        const CallbackScope running(sm);
        lua_State* S = sm.current;
        need_stack(S, 4);
        // Released as it runs: a script that sets timers all day holds none that have rung.
        take_function(S, sm, ref);
        call_lua(S, *sm.session, 0, 0);
    });
    return 0;
}

int m_close(lua_State* L) {
    ScriptMachine& sm = self(L);
    refuse_close_while_running(L, sm);
    if (sm.session && sm.session->last_machine == sm.machine.get())
        sm.session->last_machine = nullptr;
    cut_cables(sm);
    sm.machine.reset();
    return 0;
}

constexpr luaL_Reg kMethods[] = {
    {"load", lua_entry<m_load>},       {"int", lua_entry<m_int>},
    {"call", lua_entry<m_call>},       {"chain", lua_entry<m_chain>},
    {"routine", lua_entry<m_routine>}, {"keys", lua_entry<m_keys>},
    {"advance", lua_entry<m_advance>}, {"after", lua_entry<m_after>},
    {"close", lua_entry<m_close>},     {"step", lua_entry<m_step>},
    {"a20", lua_entry<m_a20>},         {nullptr, nullptr},
};

// The registry field that keeps the module's table, so that `pc` and `tsrdesk`, or a second
// load of the C library, give the same table.
constexpr const char* kModuleKey = "tsrdesk.pc";

int open_pc(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kModuleKey) == LUA_TTABLE) return 1;
    lua_pop(L, 1);
    if (luaL_newmetatable(L, kMachineType)) {
        lua_newtable(L);
        luaL_setfuncs(L, kMethods, 0);
        luaL_setfuncs(L, kMemoryMethods, 0);
        luaL_setfuncs(L, kScreenMethods, 0);
        luaL_setfuncs(L, kDosMethods, 0);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, lua_entry<machine_gc>);
        lua_setfield(L, -2, "__gc");
        lua_pushstring(L, "pc.machine");
        lua_setfield(L, -2, "__name");
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, lua_entry<new_machine>);
    lua_setfield(L, -2, "machine");
    lua_pushcfunction(L, lua_entry<new_cable>);
    lua_setfield(L, -2, "cable");
    lua_pushcfunction(L, lua_entry<together>);
    lua_setfield(L, -2, "together");
    lua_pushstring(L, TSRDESK_VERSION);
    lua_setfield(L, -2, "version");
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kModuleKey);
    return 1;
}

// The session of a state that loaded the module as a C library: a userdata that the registry
// keeps. It gets its finaliser before any machine can, and Lua runs finalisers in the reverse
// order in which their objects got them, so every machine is freed while it still exists.
constexpr const char* kSessionType = "pc.session";

int session_gc(lua_State* L) {
    static_cast<ScriptSession*>(check_userdata(L, 1, kSessionType))->~ScriptSession();
    return 0;
}

int open_module(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kSessionKey) == LUA_TNIL) {
        auto* session = static_cast<ScriptSession*>(lua_newuserdatauv(L, sizeof(ScriptSession), 0));
        new (session) ScriptSession{};
        if (luaL_newmetatable(L, kSessionType)) {
            lua_pushcfunction(L, lua_entry<session_gc>);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, kSessionKey);
    }
    lua_pop(L, 1);
    return open_pc(L);
}

}  // namespace

void preload_pc_module(lua_State* L, ScriptSession& session) {
    lua_pushlightuserdata(L, &session);
    lua_setfield(L, LUA_REGISTRYINDEX, kSessionKey);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    for (const char* name : {"pc", "tsrdesk"}) {
        lua_pushcfunction(L, lua_entry<open_pc>);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

int open_pc_module(lua_State* L) {
    return lua_entry<open_module>(L);
}

}  // namespace tsrdesk::script
