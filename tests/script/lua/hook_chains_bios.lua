-- A Lua hook on INT 16h that passes every call on to the BIOS: flags reported by the BIOS reach
-- the caller, and an alarm that replaces its popup passes back through the Lua frames (a C++
-- exception carried across Lua as an error, and thrown again where the machine called Lua).
local pc = require("tsrdesk")

local m = pc.machine{date = "1993-05-17", time = "14:29:50"}
m:load("sysserv") m:load("uiserv") m:load("alarmpop")
local bseg, boff = m:vector(0x16)
local calls = 0
local seg, off = m:routine(function(r) calls = calls + 1; return m:chain(bseg, boff, r) end)
m:setvector(0x16, seg, off)
assert(m:int(0x16, {ah = 1}).zf == true, "ZF of the BIOS reaches the caller")
m:keys("q")
m:advance(0.1)
assert(m:int(0x16, {ah = 1}).zf == false)
m:int(0x16, {ah = 0})

local block = m:alloc(0x400)
m:poke(block, 0x78, "M \0")
m:poke(block, 0x200, "\x17\x05\x93\x14\x30\x00one\0")
m:poke(block, 0x230, "\x17\x05\x93\x14\x31\x00two\0")
m:pokeb(block, 0xAB, 2)
m:pokew(block, 0xFC, 0x200)
m:pokew(block, 0xFE, 0x230)
m:pokew(m:int(0x61, {ah = 0x22}).ds, 0x10D, block)
m:int(0x1A, {ah = 6, ch = 0x14, cl = 0x30})
local second
m:after(85, function() second = m:screen()[3] end)
m:after(100, function() m:keys("<Esc>") end)
m:advance(130)
assert(second and second:find("14:31 M 02", 1, true), tostring(second))
assert(m:peekb(block, 0xAB) == 0 and m:peekb(block, 0xA6) == 0)
assert(calls > 100, calls)
