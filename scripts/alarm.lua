-- An appointment falls due: the application's alarm queue, the clock alarm, alarmpop's popup,
-- and Esc typed while it waits.
local pc = require("tsrdesk")

local m = pc.machine{date = "1993-05-17", time = "14:29:50"}
m:load("sysserv")
m:load("uiserv")
m:load("alarmpop")

-- The appointment application's AlarmListBlock: label, one entry, the ordered pointer list.
local block = m:alloc(0x400)
m:poke(block, 0x78, "Memo \0")
m:poke(block, 0x200, "\x17\x05\x93\x14\x30\x00" .. "Call Bob\0")   -- 17.05.93 14:30, once
m:pokeb(block, 0xAB, 1)
m:pokew(block, 0xFC, 0x200)
local sdb = m:int(0x61, {ah = 0x22, al = 0}).ds
m:pokew(sdb, 0x10D, block)
m:int(0x1A, {ah = 0x06, ch = 0x14, cl = 0x30, dh = 0})     -- the clock alarm at 14:30

local shown
m:after(20, function() shown = m:screen()[3] end)
m:after(30, function() m:keys("<Esc>") end)
m:advance(40)

print(shown)
assert(shown:find("93/05/17 14:30 Memo 01", 1, true), shown)
assert(m:peekb(block, 0xAB) == 0, "the once entry is gone")
assert(#m:tones() > 0, "the alarm sounded")
