-- A service call: load sysserv and uiserv, ask both for their version texts.
local pc = require("tsrdesk")

local m = pc.machine{date = "1993-05-17", time = "14:30:00"}
m:load("sysserv")
m:load("uiserv")

local r = m:int(0x61, {ah = 0x2C})
local sysserv_version = m:cstr(r.ds, r.dx)
r = m:int(0x60, {ah = 0x00})
local uiserv_version = m:cstr(r.ds, r.dx)
print("sysserv " .. sysserv_version .. ", uiserv " .. uiserv_version)
assert(sysserv_version == "1.020" and uiserv_version == "1.020")

-- The SystemDataBlock carries its mark.
r = m:int(0x61, {ah = 0x22, al = 0})
assert(r.ax == r.ds)
assert(m:peek(r.ds, 0x10F, 7) == "WDEACSZ")
