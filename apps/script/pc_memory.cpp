// The machine's memory, ports and vectors from a script.
#include "apps/script/script_machine.h"
#include "platform/dos.h"

namespace tsrdesk::script::detail {

namespace {

int m_alloc(lua_State* L) {
    Machine& m = machine_of(L);
    const lua_Integer bytes = check_range(L, 2, 1, 0x9FFF0, "alloc's byte count");
    const auto paragraphs = static_cast<std::uint16_t>((bytes + 15) / 16);
    const auto segment = m.dos().allocate(paragraphs);
    if (!segment) throw_error(L, "not enough memory for %I bytes", static_cast<LUAI_UACINT>(bytes));
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(paragraphs) * 16; ++i)
        m.memory().write8(LinearAddress{static_cast<std::uint32_t>(*segment) * 16 + i}, 0);
    lua_pushinteger(L, *segment);
    return 1;
}

int m_poke(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr at{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    const std::string_view bytes = check_string(L, 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m.memory().write8(at.plus(static_cast<int>(i)), static_cast<std::uint8_t>(bytes[i]));
    return 0;
}

int m_peek(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr at{check_u16(L, 2, "segment"), check_u16(L, 3, "offset")};
    const lua_Integer n = check_range(L, 4, 0, 0x10000, "peek's byte count");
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
    lua_pushinteger(L, m.in8(port));
    return 1;
}

int m_outb(lua_State* L) {
    Machine& m = machine_of(L);
    const auto port = check_u16(L, 2, "port");
    const auto value = check_u8(L, 3, "value");
    m.out8(port, value);
    return 0;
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

}  // namespace

const luaL_Reg kMemoryMethods[] = {
    {"alloc", lua_entry<m_alloc>},   {"poke", lua_entry<m_poke>},
    {"peek", lua_entry<m_peek>},     {"pokeb", lua_entry<m_pokeb>},
    {"pokew", lua_entry<m_pokew>},   {"peekb", lua_entry<m_peekb>},
    {"peekw", lua_entry<m_peekw>},   {"cstr", lua_entry<m_cstr>},
    {"inb", lua_entry<m_inb>},       {"outb", lua_entry<m_outb>},
    {"vector", lua_entry<m_vector>}, {"setvector", lua_entry<m_setvector>},
    {"data", lua_entry<m_data>},     {nullptr, nullptr},
};

}  // namespace tsrdesk::script::detail
