// Conversion between register files and Lua tables.
#include "apps/script/register_table.h"

#include <array>
#include <string>

#include "apps/script/lua_arguments.h"
#include "apps/script/lua_boundary.h"

namespace tsrdesk::script {

namespace {

using platform::Flag;
using platform::Registers;

constexpr const auto& kWords = cpu::kNamedWords;

struct Half {
    const char* name;
    std::uint16_t Registers::*word;
    bool high;
};
constexpr std::array<Half, 8> kHalves = {{{"ah", &Registers::ax, true},
                                          {"al", &Registers::ax, false},
                                          {"bh", &Registers::bx, true},
                                          {"bl", &Registers::bx, false},
                                          {"ch", &Registers::cx, true},
                                          {"cl", &Registers::cx, false},
                                          {"dh", &Registers::dx, true},
                                          {"dl", &Registers::dx, false}}};

struct Bit {
    const char* name;
    Flag flag;
};
constexpr std::array<Bit, 2> kBits = {{{"cf", Flag::Carry}, {"zf", Flag::Zero}}};

// Every name a register table may hold.
constexpr auto kRegisterNames = [] {
    std::array<const char*, kWords.size() + kHalves.size() + kBits.size()> names{};
    std::size_t i = 0;
    for (const auto& w : kWords)
        names[i++] = w.name;
    for (const auto& h : kHalves)
        names[i++] = h.name;
    for (const auto& b : kBits)
        names[i++] = b.name;
    return names;
}();

std::uint8_t half_of(const Registers& r, const Half& h) {
    const std::uint16_t w = r.*h.word;
    return h.high ? Registers::high(w) : Registers::low(w);
}

void set_half(Registers& r, const Half& h, std::uint8_t v) {
    std::uint16_t& w = r.*h.word;
    w = h.high ? Registers::word(v, Registers::low(w)) : Registers::word(Registers::high(w), v);
}

// The integer in field `name` of the table at `index`, if there is one, checked against
// [0, limit].
bool field_value(lua_State* L, int index, const char* name, lua_Integer limit, lua_Integer& out) {
    if (detail::get_field(L, index, name) == LUA_TNIL) {
        lua_pop(L, 1);
        return false;
    }
    int is_integer = 0;
    out = lua_tointegerx(L, -1, &is_integer);
    lua_pop(L, 1);
    if (!is_integer || out < 0 || out > limit)
        detail::throw_error(L, "register %s must be an integer from 0 to %d", name,
                            static_cast<int>(limit));
    return true;
}

bool field_bool(lua_State* L, int index, const char* name, bool& out) {
    if (detail::get_field(L, index, name) == LUA_TNIL) {
        lua_pop(L, 1);
        return false;
    }
    out = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return true;
}

}  // namespace

Registers registers_from_table(lua_State* L, int index, const Registers& base) {
    index = lua_absindex(L, index);
    Registers r = base;
    if (lua_isnoneornil(L, index)) return r;
    detail::check_type(L, index, LUA_TTABLE);
    if (const auto why = detail::unknown_key(L, index, kRegisterNames))
        throw detail::ArgumentError(index, *why);
    lua_Integer v = 0;
    for (const auto& w : kWords)
        if (field_value(L, index, w.name, 0xFFFF, v)) r.*w.field = static_cast<std::uint16_t>(v);
    for (const auto& h : kHalves)
        if (field_value(L, index, h.name, 0xFF, v)) set_half(r, h, static_cast<std::uint8_t>(v));
    bool on = false;
    for (const auto& b : kBits)
        if (field_bool(L, index, b.name, on)) r.set_flag(b.flag, on);
    return r;
}

void push_registers(lua_State* L, const Registers& r) {
    lua_createtable(L, 0, static_cast<int>(kWords.size() + kHalves.size() + kBits.size()));
    for (const auto& w : kWords) {
        lua_pushinteger(L, r.*w.field);
        lua_setfield(L, -2, w.name);
    }
    for (const auto& h : kHalves) {
        lua_pushinteger(L, half_of(r, h));
        lua_setfield(L, -2, h.name);
    }
    for (const auto& b : kBits) {
        lua_pushboolean(L, r.flag(b.flag));
        lua_setfield(L, -2, b.name);
    }
}

void apply_changes(lua_State* L, int index, const Registers& shown, Registers& target) {
    index = lua_absindex(L, index);
    detail::check_type(L, index, LUA_TTABLE);
    if (const auto why = detail::unknown_key(L, index, kRegisterNames))
        detail::throw_error(L, "a routine's register table: %s", why->c_str());
    lua_Integer v = 0;
    for (const auto& w : kWords)
        if (field_value(L, index, w.name, 0xFFFF, v) && v != shown.*w.field)
            target.*w.field = static_cast<std::uint16_t>(v);
    for (const auto& h : kHalves)
        if (field_value(L, index, h.name, 0xFF, v) && v != half_of(shown, h))
            set_half(target, h, static_cast<std::uint8_t>(v));
    bool on = false;
    for (const auto& b : kBits)
        if (field_bool(L, index, b.name, on) && on != shown.flag(b.flag))
            target.set_flag(b.flag, on);
}

}  // namespace tsrdesk::script
