-- A menu from uiserv, chosen with typed keys: Down twice and Enter, then a hot letter.
local pc = require("tsrdesk")

local m = pc.machine{}
m:load("sysserv")
m:load("uiserv")

local data = m:data()
m:poke(data, 0x100, "Fruit\0Apple\0Banana\0Cherry\0Date\0\0")

m:keys("<Down><Down><Enter>")
local r = m:int(0x60, {ah = 0x0F, al = 0x01, cx = 0x0000, dx = 0x0205, si = 0x100, di = 0xFFFF})
print(string.format("chose item %d (window from item %d)", r.al, r.ah))
assert(r.al == 2 and r.ah == 0)
for row = 3, 8 do print(m:screen()[row]) end

-- A hot letter that begins one item only chooses it at once.
m:keys("d")
r = m:int(0x60, {ah = 0x0F, al = 0x01, cx = 0x0000, dx = 0x0205, si = 0x100, di = 0xFFFF})
assert(r.al == 3, "Date")
