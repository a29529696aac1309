-- uiserv's line editor on a field described by a FieldBlock, with its key source and its
-- deletion hook written in Lua.
local pc = require("tsrdesk")

local m = pc.machine{}
m:load("sysserv")
m:load("uiserv")
local data = m:data()

-- Keys in the editor's codes: characters as themselves, extended keys 0100h + scan code.
-- Home, H, Ctrl-Right, Ctrl-W, End, !, Enter. Insert is off at boot, so the H overwrites.
local keys = {0x0147, string.byte("H"), 0x0174, 0x0017, 0x014F, string.byte("!"), 0x000D}
local next_key = 1
local key_seg, key_off = m:routine(function(r)
  r.ax = keys[next_key]
  next_key = next_key + 1
end)
local deleted = {}
local hook_seg, hook_off = m:routine(function(r)
  deleted[#deleted + 1] = m:cstr(data, r.bx)
end)

local function word(v) return string.char(v & 0xFF, v >> 8) end
m:poke(data, 0x200, "hello big world\0")       -- the text, edited in place
m:poke(data, 0x300, "Edit\0Text: \0")          -- frame title and prompt
m:poke(data, 0x320, word(0x000D) .. word(0))    -- end keys: Enter
m:poke(data, 0x000,
  word(0x200) .. word(data) ..                  -- text
  word(15) .. word(40) ..                       -- cursor index, maximum length
  string.char(2, 5, 0) .. word(0) ..            -- column, row, options, initial key
  word(0x300) .. word(data) ..                  -- frame texts
  word(0x320) .. word(data) ..                  -- end keys
  word(key_off) .. word(key_seg) ..             -- key source
  string.char(30, 1) .. word(0) .. word(0) ..   -- width, double frame, no custom frame
  word(hook_off) .. word(hook_seg))             -- deletion hook

local r = m:int(0x60, {ah = 0x01, si = 0x000})
print(string.format("ended with key %04X, text \"%s\"", r.ax, m:cstr(data, 0x200)))
assert(r.ax == 0x000D)
assert(m:cstr(data, 0x200) == "Hello world!", m:cstr(data, 0x200))
assert(deleted[1] == "big ", deleted[1])
for row = 6, 8 do print(m:screen()[row]) end
