-- A screen read: switch on sysserv's status line, toggle Caps Lock, let a minute pass.
local pc = require("tsrdesk")

local m = pc.machine{date = "1999-12-31", time = "23:59:20"}
m:load("sysserv")
m:int(0x61, {ah = 0x0D})                      -- tell sysserv the video segment
m:int(0x61, {ah = 0x2E, al = 1, dh = 24, dl = 1})
m:keys("<CapsLock>")
m:advance(1)
print(m:screen()[25])
assert(m:text(24, 1, 14) == " Fri 31 Dec 99")
assert(m:screen()[25]:find("CAP", 1, true))

m:advance(60)                                 -- past midnight
print(m:screen()[25])
assert(m:text(24, 1, 20) == " Sat 01 Jan 00 00:00")
