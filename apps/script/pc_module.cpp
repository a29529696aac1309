// The `pc` module: a machine is a full userdata that owns a Machine; its methods map to the
// platform's C++ API. C++ exceptions never cross Lua frames: each method turns them into Lua
// errors, and each routine or timer that calls Lua turns a Lua error into a C++ exception that
// unwinds the machine back to the method that started it.
#include "apps/script/pc_module.h"

#include <chrono>
#include <exception>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apps/script/key_names.h"
#include "apps/script/program_registry.h"
#include "apps/script/register_table.h"
#include "platform/bda.h"
#include "platform/dos.h"
#include "platform/text_format.h"
#include "platform/wav_writer.h"

namespace tsrdesk::script {

namespace {

using namespace platform;

constexpr const char* kMachineType = "pc.machine";

// A Lua error raised inside a routine or a timer, carried through the machine as a C++
// exception.
class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ScriptMachine {
    std::unique_ptr<Machine> machine;
    std::uint16_t data_segment = 0;
    lua_State* current = nullptr;  // the Lua thread inside a method that runs the machine
    std::vector<int> refs;         // Lua functions held by routines and timers
    ScriptSession* session = nullptr;
};

ScriptMachine& self(lua_State* L) {
    return *static_cast<ScriptMachine*>(luaL_checkudata(L, 1, kMachineType));
}

Machine& machine_of(lua_State* L) {
    ScriptMachine& sm = self(L);
    if (!sm.machine) luaL_error(L, "this machine has been closed");
    sm.current = L;
    sm.session->last_machine = sm.machine.get();
    return *sm.machine;
}

// Runs `body`; a C++ exception from it becomes a Lua error at the script's line.
// A NonLocalExit (an alarm replacing its popup, a program's exit) has to pass through the Lua
// frames between its thrower and its catcher: it is parked in the session while Lua unwinds as
// for an error, and thrown again where the machine called into Lua.
template <typename Body>
int guarded(lua_State* L, ScriptSession& session, Body&& body) {
    std::string message;
    try {
        return body();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (const NonLocalExit&) {
        session.passing = std::current_exception();
        message = "(control passing back through Lua)";
    }
    luaL_where(L, 1);
    lua_pushstring(L, message.c_str());
    lua_concat(L, 2);
    return lua_error(L);
}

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

void trace_interrupt(std::ostream& out, const Machine::InterruptTrace& t) {
    out << std::string(static_cast<std::size_t>(2 * t.depth), ' ') << (t.out ? "<- " : "-> ")
        << "INT " << hex(t.vector, 2) << 'h' << (t.hardware ? " (IRQ)" : "") << ' '
        << to_string(t.out ? *t.out : t.in) << '\n';
}

// --- pc.machine{...} ---------------------------------------------------------------------

MachineProfile profile_from_options(lua_State* L, int index) {
    MachineProfile p = MachineProfile::at();
    if (lua_isnoneornil(L, index)) return p;
    luaL_checktype(L, index, LUA_TTABLE);
    if (lua_getfield(L, index, "profile") != LUA_TNIL) {
        const std::string name = luaL_checkstring(L, -1);
        if (name == "xt")
            p = MachineProfile::xt();
        else if (name != "at")
            luaL_error(L, "profile must be \"at\" or \"xt\", not \"%s\"", name.c_str());
    }
    lua_pop(L, 1);
    if (lua_getfield(L, index, "model") != LUA_TNIL) p.model_byte = check_u8(L, -1, "model");
    lua_pop(L, 1);
    if (lua_getfield(L, index, "date") != LUA_TNIL) {
        const char* text = luaL_checkstring(L, -1);
        if (std::sscanf(text, "%d-%d-%d", &p.clock_start.year, &p.clock_start.month,
                        &p.clock_start.day) != 3)
            luaL_error(L, "date must read YYYY-MM-DD, not \"%s\"", text);
    }
    lua_pop(L, 1);
    if (lua_getfield(L, index, "time") != LUA_TNIL) {
        const char* text = luaL_checkstring(L, -1);
        if (std::sscanf(text, "%d:%d:%d", &p.clock_start.hour, &p.clock_start.minute,
                        &p.clock_start.second) != 3)
            luaL_error(L, "time must read HH:MM:SS, not \"%s\"", text);
    }
    lua_pop(L, 1);
    if (!p.clock_start.valid()) luaL_error(L, "date and time do not make a valid moment");
    if (lua_getfield(L, index, "serial") != LUA_TNIL) {
        luaL_checktype(L, -1, LUA_TTABLE);
        p.serial_ports.clear();
        const auto n = luaL_len(L, -1);
        if (n > 4) luaL_error(L, "serial lists at most 4 ports");
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_geti(L, -1, i);
            p.serial_ports.push_back(
                SerialPortConfig{check_u16(L, -1, "serial port base"), 0x000C, 0x03});
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    if (lua_getfield(L, index, "printer") != LUA_TNIL) {
        luaL_checktype(L, -1, LUA_TTABLE);
        p.printer_ports.clear();
        const auto n = luaL_len(L, -1);
        if (n > 3) luaL_error(L, "printer lists at most 3 ports");
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_geti(L, -1, i);
            p.printer_ports.push_back(check_u16(L, -1, "printer port base"));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    if (lua_getfield(L, index, "typing") != LUA_TNIL) p.typing_interval = check_seconds(L, -1);
    lua_pop(L, 1);
    return p;
}

int new_machine(lua_State* L) {
    ScriptSession& session = *static_cast<ScriptSession*>(lua_touserdata(L, lua_upvalueindex(1)));
    MachineProfile profile = profile_from_options(L, 1);
    int mode = -1;
    if (lua_istable(L, 1)) {
        if (lua_getfield(L, 1, "mode") != LUA_TNIL) mode = check_u8(L, -1, "mode");
        lua_pop(L, 1);
    }
    auto* sm = static_cast<ScriptMachine*>(lua_newuserdatauv(L, sizeof(ScriptMachine), 0));
    new (sm) ScriptMachine{};
    luaL_setmetatable(L, kMachineType);
    sm->session = &session;
    sm->current = L;
    return guarded(L, session, [&] {
        sm->machine = std::make_unique<Machine>(std::move(profile));
        const auto data = sm->machine->dos().allocate(0x1000);  // 64 KiB for the script
        if (!data) throw MachineFault("no memory for the script's data segment");
        sm->data_segment = *data;
        if (mode >= 0) {
            Registers r = sm->machine->caller_registers();
            r.ax = static_cast<std::uint16_t>(mode);
            sm->machine->interrupt(0x10, r);
        }
        if (session.trace && session.trace_out)
            sm->machine->set_tracer([out = session.trace_out](const Machine::InterruptTrace& t) {
                trace_interrupt(*out, t);
            });
        session.last_machine = sm->machine.get();
        return 1;
    });
}

int machine_gc(lua_State* L) {
    auto* sm = static_cast<ScriptMachine*>(luaL_checkudata(L, 1, kMachineType));
    if (sm->session && sm->session->last_machine == sm->machine.get())
        sm->session->last_machine = nullptr;
    sm->machine.reset();
    for (const int ref : sm->refs)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    sm->~ScriptMachine();
    return 0;
}

// --- methods -------------------------------------------------------------------------------

int m_load(lua_State* L) {
    Machine& m = machine_of(L);
    const std::string name = luaL_checkstring(L, 2);
    return guarded(L, *self(L).session, [&] {
        auto program = make_program(name);
        const ProgramResult result = m.load(std::move(program));
        lua_pushinteger(L, result.psp);
        return 1;
    });
}

int m_int(lua_State* L) {
    Machine& m = machine_of(L);
    const auto n = check_u8(L, 2, "interrupt number");
    Registers r = call_registers(self(L), L, 3);
    return guarded(L, *self(L).session, [&] {
        m.interrupt(n, r);
        push_registers(L, r);
        return 1;
    });
}

int m_call(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr target{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    Registers r = call_registers(self(L), L, 4);
    return guarded(L, *self(L).session, [&] {
        m.far_call(target, r);
        push_registers(L, r);
        return 1;
    });
}

int m_chain(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr target{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    Registers r = call_registers(self(L), L, 4);
    return guarded(L, *self(L).session, [&] {
        m.chain(target, r);
        push_registers(L, r);
        return 1;
    });
}

int m_routine(lua_State* L) {
    ScriptMachine& sm = self(L);
    Machine& m = machine_of(L);
    const int ref = keep_function(L, sm, 2);
    return guarded(L, *self(L).session, [&] {
        const FarPtr at = m.add_host_routine([&sm, ref](Machine&, Registers& regs) {
            lua_State* S = sm.current;
            const Registers shown = regs;
            lua_rawgeti(S, LUA_REGISTRYINDEX, ref);  // fn
            push_registers(S, regs);                 // fn, t
            lua_pushvalue(S, -1);                    // fn, t, t
            lua_rotate(S, -3, 1);                    // t, fn, t
            call_lua(S, *sm.session, 1, 1);          // t, result
            // Changes made in place and those of a returned table both count.
            apply_changes(S, -2, shown, regs);
            if (lua_istable(S, -1)) apply_changes(S, -1, shown, regs);
            lua_pop(S, 2);
            // Reached by an interrupt, the routine's caller gets its flags from the stack:
            // changed flags go there, as a handler that reports in CF or ZF does it.
            const auto changed = static_cast<std::uint16_t>(shown.flags ^ regs.flags);
            if (changed != 0 && sm.machine->returns_with_iret()) {
                const FarPtr saved = regs.stack_top().plus(4);
                const std::uint16_t word = sm.machine->memory().read16(saved);
                sm.machine->memory().write16(
                    saved, static_cast<std::uint16_t>((word & ~changed) | (regs.flags & changed)));
            }
        });
        lua_pushinteger(L, at.segment);
        lua_pushinteger(L, at.offset);
        return 2;
    });
}

int m_alloc(lua_State* L) {
    Machine& m = machine_of(L);
    const lua_Integer bytes = luaL_checkinteger(L, 2);
    if (bytes < 1 || bytes > 0x9FFF0)
        luaL_error(L, "alloc takes 1 to 655344 bytes, not %d", static_cast<int>(bytes));
    const auto paragraphs = static_cast<std::uint16_t>((bytes + 15) / 16);
    const auto segment = m.dos().allocate(paragraphs);
    if (!segment) luaL_error(L, "not enough memory for %d bytes", static_cast<int>(bytes));
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(paragraphs) * 16; ++i)
        m.memory().write8(LinearAddress{static_cast<std::uint32_t>(*segment) * 16 + i}, 0);
    lua_pushinteger(L, *segment);
    return 1;
}

int m_poke(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr at{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    std::size_t n = 0;
    const char* bytes = luaL_checklstring(L, 4, &n);
    for (std::size_t i = 0; i < n; ++i)
        m.memory().write8(at.plus(static_cast<int>(i)), static_cast<std::uint8_t>(bytes[i]));
    return 0;
}

int m_peek(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr at{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    const lua_Integer n = luaL_checkinteger(L, 4);
    if (n < 0 || n > 0x10000)
        luaL_error(L, "peek reads 0 to 65536 bytes, not %d", static_cast<int>(n));
    const auto bytes = m.memory().read_bytes(at, static_cast<std::size_t>(n));
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

int m_pokeb(lua_State* L) {
    Machine& m = machine_of(L);
    m.memory().write8(FarPtr{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")},
                      check_u8(L, 4, "byte"));
    return 0;
}

int m_pokew(lua_State* L) {
    Machine& m = machine_of(L);
    m.memory().write16(FarPtr{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")},
                       check_u16(L, 4, "word"));
    return 0;
}

int m_peekb(lua_State* L) {
    Machine& m = machine_of(L);
    lua_pushinteger(
        L, m.memory().read8(FarPtr{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")}));
    return 1;
}

int m_peekw(lua_State* L) {
    Machine& m = machine_of(L);
    lua_pushinteger(
        L, m.memory().read16(FarPtr{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")}));
    return 1;
}

int m_cstr(lua_State* L) {
    Machine& m = machine_of(L);
    const std::string s =
        m.memory().read_string(FarPtr{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")});
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

int m_inb(lua_State* L) {
    Machine& m = machine_of(L);
    const auto port = check_u16(L, 2, "port");
    return guarded(L, *self(L).session, [&] {
        lua_pushinteger(L, m.in8(port));
        return 1;
    });
}

int m_outb(lua_State* L) {
    Machine& m = machine_of(L);
    const auto port = check_u16(L, 2, "port");
    const auto value = check_u8(L, 3, "value");
    return guarded(L, *self(L).session, [&] {
        m.out8(port, value);
        return 0;
    });
}

int m_keys(lua_State* L) {
    Machine& m = machine_of(L);
    const int n = lua_gettop(L);
    std::vector<std::string> texts;
    for (int i = 2; i <= n; ++i)
        texts.emplace_back(luaL_checkstring(L, i));
    return guarded(L, *self(L).session, [&] {
        std::vector<KeyEvent> events;
        for (const auto& text : texts) {
            const auto parsed = parse_keys(text);
            events.insert(events.end(), parsed.begin(), parsed.end());
        }
        m.keyboard().type(events);
        return 0;
    });
}

int m_advance(lua_State* L) {
    Machine& m = machine_of(L);
    const PitClocks d = check_seconds(L, 2);
    return guarded(L, *self(L).session, [&] {
        m.idle(d);
        return 0;
    });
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
        lua_State* S = sm.current;
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        call_lua(S, *sm.session, 0, 0);
    });
    return 0;
}

double seconds_of(PitClocks t) {
    return std::chrono::duration<double>(t).count();
}

int m_now(lua_State* L) {
    lua_pushnumber(L, seconds_of(machine_of(L).now()));
    return 1;
}

int m_time(lua_State* L) {
    Machine& m = machine_of(L);
    const CalendarTime t = m.rtc().time();
    char text[96];
    std::snprintf(text, sizeof text, "ticks %u, clock %04d-%02d-%02d %02d:%02d:%02d",
                  static_cast<unsigned>(m.segment(bda::kSegment).get(bda::kTickCount)), t.year,
                  t.month, t.day, t.hour, t.minute, t.second);
    lua_pushstring(L, text);
    return 1;
}

int m_screen(lua_State* L) {
    const Screen s = machine_of(L).screen();
    lua_createtable(L, s.rows(), 0);
    for (int r = 0; r < s.rows(); ++r) {
        const std::string row = s.row_text(r);
        lua_pushlstring(L, row.data(), row.size());
        lua_seti(L, -2, r + 1);
    }
    return 1;
}

// Page 0 of the current mode's text memory.
FarPtr text_cell(Machine& m, lua_State* L, int row_index) {
    const lua_Integer row = luaL_checkinteger(L, row_index),
                      col = luaL_checkinteger(L, row_index + 1);
    if (row < 0 || row > 255 || col < 0 || col > 255)
        luaL_error(L, "row and column must be from 0 to 255");
    const SegmentView bda = m.segment(bda::kSegment);
    const VideoModeInfo info = video_mode_info(bda.get(bda::kVideoMode));
    return FarPtr{info.monochrome ? std::uint16_t{0xB000} : std::uint16_t{0xB800},
                  static_cast<std::uint16_t>((row * bda.get(bda::kColumns) + col) * 2)};
}

int m_text(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr at = text_cell(m, L, 2);
    const lua_Integer n = luaL_optinteger(L, 4, 1);
    if (n < 0 || n > 0x8000) luaL_error(L, "text reads 0 to 32768 cells");
    std::string bytes;
    for (lua_Integer i = 0; i < n; ++i)
        bytes.push_back(static_cast<char>(m.memory().read8(at.plus(static_cast<int>(2 * i)))));
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int m_attr(lua_State* L) {
    Machine& m = machine_of(L);
    lua_pushinteger(L, m.memory().read8(text_cell(m, L, 2).plus(1)));
    return 1;
}

int m_cursor(lua_State* L) {
    Machine& m = machine_of(L);
    const SegmentView bda = m.segment(bda::kSegment);
    const std::uint16_t pos = bda.get(bda::cursor_position(0));
    const std::uint16_t shape = bda.get(bda::kCursorShape);
    const int row = pos >> 8, col = pos & 0xFF;
    const bool visible =
        (shape & 0x2000) == 0 && row <= bda.get(bda::kRowsMinusOne) && col < bda.get(bda::kColumns);
    lua_pushinteger(L, row);
    lua_pushinteger(L, col);
    lua_pushinteger(L, shape >> 8);
    lua_pushinteger(L, shape & 0xFF);
    lua_pushboolean(L, visible);
    return 5;
}

int m_tones(lua_State* L) {
    const auto tones = machine_of(L).speaker().tones();
    lua_createtable(L, static_cast<int>(tones.size()), 0);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        lua_createtable(L, 0, 3);
        lua_pushinteger(L, tones[i].divisor);
        lua_setfield(L, -2, "divisor");
        lua_pushnumber(L, seconds_of(tones[i].start));
        lua_setfield(L, -2, "start");
        lua_pushnumber(L, seconds_of(tones[i].length));
        lua_setfield(L, -2, "length");
        lua_seti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int m_wav(lua_State* L) {
    Machine& m = machine_of(L);
    const std::string path = luaL_checkstring(L, 2);
    WavFormat format;
    format.sample_rate_hz = static_cast<int>(luaL_optinteger(L, 3, format.sample_rate_hz));
    format.bits_per_sample = static_cast<int>(luaL_optinteger(L, 4, format.bits_per_sample));
    return guarded(L, *self(L).session, [&] {
        const auto tones = m.speaker().tones();
        const PitClocks from = tones.empty() ? PitClocks{0} : tones.front().start;
        write_wav(path, tones, from, m.now(), format);
        return 0;
    });
}

int m_vector(lua_State* L) {
    const FarPtr v = machine_of(L).vector(check_u8(L, 2, "interrupt number"));
    lua_pushinteger(L, v.segment);
    lua_pushinteger(L, v.offset);
    return 2;
}

int m_setvector(lua_State* L) {
    Machine& m = machine_of(L);
    m.set_vector(check_u8(L, 2, "interrupt number"),
                 FarPtr{check_u16(L, 3, "segment"), check_u16(L, 4, "offset")});
    return 0;
}

int m_data(lua_State* L) {
    lua_pushinteger(L, self(L).data_segment);
    return 1;
}

int m_close(lua_State* L) {
    ScriptMachine& sm = self(L);
    if (sm.machine && sm.machine->nesting_depth() > 0)
        return luaL_error(
            L, "a machine cannot be closed while it runs (from inside a routine or a timer)");
    if (sm.session && sm.session->last_machine == sm.machine.get())
        sm.session->last_machine = nullptr;
    sm.machine.reset();
    return 0;
}

constexpr luaL_Reg kMethods[] = {
    {"load", m_load},       {"int", m_int},     {"call", m_call},     {"chain", m_chain},
    {"routine", m_routine}, {"alloc", m_alloc}, {"poke", m_poke},     {"peek", m_peek},
    {"pokeb", m_pokeb},     {"pokew", m_pokew}, {"peekb", m_peekb},   {"peekw", m_peekw},
    {"cstr", m_cstr},       {"inb", m_inb},     {"outb", m_outb},     {"keys", m_keys},
    {"advance", m_advance}, {"after", m_after}, {"now", m_now},       {"time", m_time},
    {"screen", m_screen},   {"text", m_text},   {"attr", m_attr},     {"cursor", m_cursor},
    {"tones", m_tones},     {"wav", m_wav},     {"vector", m_vector}, {"setvector", m_setvector},
    {"data", m_data},       {"close", m_close}, {nullptr, nullptr},
};

int open_pc(lua_State* L) {
    if (luaL_newmetatable(L, kMachineType)) {
        lua_newtable(L);
        luaL_setfuncs(L, kMethods, 0);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, machine_gc);
        lua_setfield(L, -2, "__gc");
        lua_pushstring(L, "pc.machine");
        lua_setfield(L, -2, "__name");
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, new_machine, 1);
    lua_setfield(L, -2, "machine");
    lua_pushstring(L, TSRDESK_VERSION);
    lua_setfield(L, -2, "version");
    return 1;
}

}  // namespace

void preload_pc_module(lua_State* L, ScriptSession& session) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushlightuserdata(L, &session);
    lua_pushcclosure(L, open_pc, 1);
    lua_setfield(L, -2, "pc");
    lua_pop(L, 1);
}

}  // namespace tsrdesk::script
