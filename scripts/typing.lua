-- Typing into the machine: keys go through the keyboard interrupt into the BIOS buffer, a
-- routine written in Lua serves as an application callback of uiserv, and uiserv draws a frame.
local pc = require("tsrdesk")

local m = pc.machine{}
m:load("sysserv")
m:load("uiserv")

m:keys("hi<Enter><F1>")
local typed = {}
for _ = 1, 4 do
  typed[#typed + 1] = string.format("%04X", m:int(0x16, {ah = 0}).ax)
end
print(table.concat(typed, " "))
assert(table.concat(typed, " ") == "2368 1769 1C0D 3B00")

-- A callback that doubles BX, reached through INT 60h function 03h.
local seg, off = m:routine(function(r) r.bx = r.bx * 2 end)
m:int(0x60, {ah = 0x02, dl = 0x42, es = seg, bx = off})
assert(m:int(0x60, {ah = 0x03, bx = 21}).bx == 42)

-- A frame from uiserv, read back as text.
m:int(0x60, {ah = 0x09, al = 0, dx = 0x0000, cx = 0x0203})
local screen = m:screen()
print(screen[1]) print(screen[2]) print(screen[3])
assert(screen[1] == "┌──┐" and screen[3] == "└──┘")
