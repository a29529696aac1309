// Register files as Lua tables: ax bx cx dx si di bp sp ds es ss cs ip, the 8-bit halves,
// flags, and cf and zf as booleans.
#pragma once

#include <lua.hpp>

#include "platform/registers.h"

namespace tsrdesk::script {

// Reads the table at `index` over `base`: full registers first, then the halves, then flags
// and cf/zf. A value outside its register's range is an error naming the register, thrown for
// lua_entry to raise.
platform::Registers registers_from_table(lua_State* L, int index, const platform::Registers& base);

// Pushes a new table with every register, its halves, flags, cf and zf.
void push_registers(lua_State* L, const platform::Registers& r);

// Applies to `target` every value of the table at `index` that differs from what `shown`
// held when the table was made, so a routine can change its table in place or return a new one.
void apply_changes(lua_State* L, int index, const platform::Registers& shown,
                   platform::Registers& target);

}  // namespace tsrdesk::script
