-- os.exit(true, true) from a routine deep inside a machine call closes the Lua state there and
-- then: every machine is freed under the frames that were running it, which never run again,
-- and the process ends with success. Reaching the last line would be the failure.
local pc = require("tsrdesk")

local m = pc.machine{}
m:load("sysserv") m:load("uiserv")
local other = pc.machine{}
pc.cable(m, other)
local seg, off = m:routine(function() os.exit(true, true) end)
m:int(0x60, {ah = 0x02, dl = 0x42, es = seg, bx = off})
m:int(0x60, {ah = 0x03})
error("os.exit returned")
