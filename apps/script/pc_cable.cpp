// pc.cable(m1, m2): the transfer cable between two machines' first printer ports. The cable
// belongs to its two machines and stays until one of them is closed or collected; the Lua value
// is a handle that can unplug it, plug it back, give it a faulty bit and ask what went across.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/script/script_machine.h"

namespace tsrdesk::script::detail {

struct CableLink {
    std::unique_ptr<ParallelCable> cable;  // null once one of its machines is gone
    ScriptMachine* ends[2] = {nullptr, nullptr};
};

namespace {

constexpr const char* kCableType = "pc.cable";

// The userdata: a handle on the link.
struct CableHandle {
    std::shared_ptr<CableLink> link;
};

CableLink& link_of(lua_State* L) {
    const auto& handle = *static_cast<CableHandle*>(check_userdata(L, 1, kCableType));
    if (!handle.link || !handle.link->cable) throw_error(L, "this cable's machine has been closed");
    return *handle.link;
}

// The cable's port at the machine given at `index`.
ParallelPort& end_at(lua_State* L, CableLink& link, int index) {
    auto* sm = static_cast<ScriptMachine*>(check_userdata(L, index, kMachineType));
    if (sm != link.ends[0] && sm != link.ends[1])
        throw ArgumentError(index, "not a machine of this cable");
    return sm->machine->parallel_ports()[0];
}

int cable_unplug(lua_State* L) {
    link_of(L).cable->unplug();
    return 0;
}

int cable_plug(lua_State* L) {
    link_of(L).cable->plug();
    return 0;
}

int cable_plugged(lua_State* L) {
    lua_pushboolean(L, link_of(L).cable->plugged());
    return 1;
}

int cable_corrupt(lua_State* L) {
    CableLink& link = link_of(L);
    ParallelPort& from = end_at(L, link, 2);
    const lua_Integer k = check_integer(L, 3);
    if (k < 1 || k > 0xFFFFFFFF)
        throw_error(L, "corrupt counts bits from 1 to 4294967295, not %I",
                    static_cast<LUAI_UACINT>(k));
    link.cable->invert_data_bit(from, static_cast<std::uint32_t>(k));
    return 0;
}

int cable_sent(lua_State* L) {
    CableLink& link = link_of(L);
    const std::vector<std::uint8_t> bytes = link.cable->take_sent_bytes(end_at(L, link, 2));
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

// Lets go of the link, leaving an empty handle that needs no destructor, so that a second
// call (a script calling __gc itself) finds nothing to do.
int cable_gc(lua_State* L) {
    static_cast<CableHandle*>(check_userdata(L, 1, kCableType))->link.reset();
    return 0;
}

constexpr luaL_Reg kCableMethods[] = {
    {"unplug", lua_entry<cable_unplug>},   {"plug", lua_entry<cable_plug>},
    {"plugged", lua_entry<cable_plugged>}, {"corrupt", lua_entry<cable_corrupt>},
    {"sent", lua_entry<cable_sent>},       {nullptr, nullptr},
};

ScriptMachine& cable_end(lua_State* L, int index) {
    auto& sm = *static_cast<ScriptMachine*>(check_userdata(L, index, kMachineType));
    if (!sm.machine) throw ArgumentError(index, "this machine has been closed");
    if (sm.machine->parallel_ports().empty())
        throw ArgumentError(index, "this machine has no printer port");
    if (sm.machine->parallel_ports()[0].plugged())
        throw ArgumentError(index, "a cable is plugged into this machine's printer port already");
    return sm;
}

}  // namespace

void cut_cables(ScriptMachine& sm) {
    for (const auto& link : std::exchange(sm.cables, {})) {
        link->cable.reset();
        for (ScriptMachine*& end : link->ends) {
            if (end != &sm) std::erase(end->cables, link);
            end = nullptr;
        }
    }
}

int new_cable(lua_State* L) {
    ScriptMachine& a = cable_end(L, 1);
    ScriptMachine& b = cable_end(L, 2);
    if (&a == &b) throw ArgumentError(2, "a cable joins two different machines");
    auto* handle = static_cast<CableHandle*>(lua_newuserdatauv(L, sizeof(CableHandle), 0));
    new (handle) CableHandle{std::make_shared<CableLink>()};
    if (luaL_newmetatable(L, kCableType)) {
        lua_newtable(L);
        luaL_setfuncs(L, kCableMethods, 0);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, lua_entry<cable_gc>);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    CableLink& link = *handle->link;
    link.cable = std::make_unique<ParallelCable>(a.machine->parallel_ports()[0],
                                                 b.machine->parallel_ports()[0]);
    link.ends[0] = &a;
    link.ends[1] = &b;
    a.cables.push_back(handle->link);
    b.cables.push_back(handle->link);
    return 1;
}

}  // namespace tsrdesk::script::detail
