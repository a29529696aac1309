-- The module as a script sees it, in `tsrdesk run` and in the system's lua5.4 (Lua built as C,
-- errors by longjmp): services, routines, timers and pc.together, and errors from arguments,
-- faults, metamethods and callbacks deep inside machine calls, each coming back as a Lua error
-- with the machine still usable. Under the sanitizer build, a destructor that an error skipped
-- shows as a leak at exit.
local pc = require("tsrdesk")
assert(require("tsrdesk") == pc and type(pc.version) == "string")

local function fails(fragment, f, ...)
  local ok, message = pcall(f, ...)
  assert(not ok, "no error, expected one with: " .. fragment)
  assert(tostring(message):find(fragment, 1, true), message)
  return message
end

-- The three programs and a few services.
local m = pc.machine{date = "1993-05-17", time = "14:30:00"}
m:load("sysserv") m:load("uiserv") m:load("alarmpop")
local seg, off = m:vector(0x61)
assert(m:peek(seg, off - 6, 6) == "ZEM DS")
local version = m:int(0x61, {ah = 0x2C})
assert(m:cstr(version.ds, version.dx) == "1.020")
-- A register table may take its values through a metatable.
assert(m:int(0x61, setmetatable({}, {__index = {ah = 0x2C}})).dx == version.dx)
local data_block = m:int(0x61, {ah = 0x22, al = 0})
assert(data_block.ax == data_block.ds and m:peek(data_block.ds, 0x10F, 7) == "WDEACSZ")
m:int(0x60, {ah = 0x09, al = 0, dx = 0x0000, cx = 0x0203})
assert(m:screen()[1] == "┌──┐")

-- Bad arguments, with the messages of Lua's own checks.
fails("bad argument #1 to 'load' (string expected, got no value)", function() m:load() end)
fails("bad argument #2 to 'int' (table expected, got string)", function() m:int(0x10, "x") end)
fails("interrupt number must be from 0 to 255, not 300", function() m:int(300, {}) end)
fails("register ax must be an integer from 0 to 65535", function() m:int(0x10, {ax = -1}) end)
fails("\"nosuch\"", function() m:load("nosuch") end)
fails("<Nope>", function() m:keys("<Nope>") end)
-- An error raised by the script's own metamethod while the module reads a table.
local trap = setmetatable({}, {__index = function(_, k) error("no " .. k .. " here") end})
fails("no profile here", pc.machine, trap)
fails("no ax here", m.int, m, 0x10, trap)

-- Machine faults.
fails("INT 62h", m.int, m, 0x62, {})
fails("waits for a key", m.int, m, 0x16, {ah = 0})

-- A routine as uiserv's application callback, and a timer that types while a read waits.
local doubler_seg, doubler_off = m:routine(function(regs) regs.bx = regs.bx * 2 end)
m:int(0x60, {ah = 0x02, dl = 0x42, es = doubler_seg, bx = doubler_off})
assert(m:int(0x60, {ah = 0x03, bx = 21}).bx == 42)
local fired_at
m:after(2.5, function() fired_at = m:now(); m:keys("<Esc>") end)
assert(m:int(0x16, {ah = 0}).ax == 0x011B)
assert(fired_at >= 2.5 and fired_at < 2.6, fired_at)

-- Errors raised deep inside machine calls, many times over: in the callback that uiserv calls,
-- in a register table the callback returns, in a timer that fires inside a waiting read, and in
-- a callback that calls back into itself until the machine refuses to nest deeper.
local broken_seg, broken_off = m:routine(function() error("broken callback") end)
m:int(0x60, {ah = 0x02, dl = 0x42, es = broken_seg, bx = broken_off})
for _ = 1, 50 do
  local message = fails("broken callback", m.int, m, 0x60, {ah = 0x03})
  assert(message:find("stack traceback", 1, true), message)
end
local bad_seg, bad_off = m:routine(function() return {ax = 0x10000} end)
m:int(0x60, {ah = 0x02, dl = 0x42, es = bad_seg, bx = bad_off})
fails("register ax", m.int, m, 0x60, {ah = 0x03})
m:after(1, function() error("broken timer") end)
m:keys("x")
fails("broken timer", m.advance, m, 2)
local nested_seg, nested_off = m:routine(function() m:int(0x60, {ah = 0x03}) end)
m:int(0x60, {ah = 0x02, dl = 0x42, es = nested_seg, bx = nested_off})
fails("nested more than 256 deep", m.int, m, 0x60, {ah = 0x03})
assert(m:int(0x16, {ah = 2}).ah == 2, "the machine goes on")

-- pc.together: a block across the cable, then an error in a side waiting inside its machine.
local s, t = pc.machine{}, pc.machine{}
s:load("sysserv") t:load("sysserv")
pc.cable(s, t)
s:poke(s:data(), 0, "\1\2\3")
local sent, got = pc.together(
  function() return s:int(0x61, {ah = 0x30, al = 0, cx = 3, dx = 0}) end,
  function() return t:int(0x61, {ah = 0x30, al = 1, cx = 100, dx = 0}) end)
assert(sent.dl == 0 and got.dl == 0 and got.cx == 3 and t:peek(t:data(), 0, 3) == "\1\2\3")
t:after(0.2, function() error("side trouble") end)
fails("side 2: ", pc.together,
  function() return s:int(0x61, {ah = 0x30, al = 0, cx = 3, dx = 0}) end,
  function() return t:int(0x61, {ah = 0x30, al = 1, cx = 100, dx = 0}) end)

-- Machines that go: closed, collected, or left for the state's close at the end.
for _ = 1, 20 do
  local scratch = pc.machine{}
  scratch:load("sysserv")
  scratch:routine(function() end)
end
collectgarbage()
m:close()
fails("closed", m.now, m)
print("ok")
