-- Runs one of the nasm programs beside this script on a machine and checks what it reports.
-- Usage: tsrdesk run programs.lua BINDIR NAME, with NAME.bin assembled in BINDIR.
local pc = require("tsrdesk")
local bindir, name = arg[1], arg[2]

local function load(m, program)
  local f = assert(io.open(bindir .. "/" .. program .. ".bin", "rb"))
  local code = f:read("a")
  f:close()
  local seg = m:alloc(0x100)
  m:poke(seg, 0, code)
  return seg
end

local checks = {}

-- A tick comes every 65,536 PIT clocks; 65,536 passes of LOOP $ take 0.1 s on the AT
-- (119,320 PIT clocks) and 0.25 s on the XT (298,300), so a tick lasts that many passes.
function checks.timing()
  for _, profile in ipairs{{"at", 119320}, {"xt", 298300}} do
    local m = pc.machine{profile = profile[1]}
    local seg = load(m, "timing")
    local per_tick = 65536 * 65536 / profile[2]
    local before = math.floor(per_tick * 0.995)
    local after = math.floor(per_tick * 0.01)
    local r = m:call(seg, 0, {bx = before, dx = after})
    assert(r.al == 0, profile[1] .. ": the tick came before " .. before .. " passes")
    assert(r.ah == 1, profile[1] .. ": no tick by " .. (before + after) .. " passes")
  end
end

function checks.halt()
  local m = pc.machine{}
  local seg = load(m, "halt")
  local start = m:now()
  local r = m:call(seg, 0, {})
  assert(r.ax == 3, "ticks while halted: " .. r.ax)
  local took = m:now() - start
  assert(took > 2 * 0.0549 and took <= 3 * 0.0550, "three halts took " .. took .. " s")
end

function checks.a20()
  local at = pc.machine{}
  local r = at:call(load(at, "a20"), 0, {})
  assert(r.al == 5, string.format("wrapped off, not on, off again: %02X", r.al))
  assert(at:a20() == false)
  local xt = pc.machine{profile = "xt"}
  r = xt:call(load(xt, "a20"), 0, {})
  assert(r.al == 7, string.format("the XT always wraps: %02X", r.al))
end

function checks.native()
  local m = pc.machine{}
  local seg = load(m, "native")
  m:call(seg, 0, {})
  assert(m:int(0x60, {ah = 1}).zf == true, "no key waits")
  m:keys("x")
  m:advance(0.1)
  assert(m:int(0x60, {ah = 1}).zf == false, "a key waits, seen through machine code")
  local argument
  local rseg, roff = m:routine(function(r)
    argument = m:peekw(r.ss, r.sp + 4)
    r.bx = 0x4242
  end, "retf", 2)
  local r = m:int(0x60, {ah = 2, cx = rseg, dx = roff})
  assert(argument == 6, "the argument pushed for the routine: " .. tostring(argument))
  assert(r.bx == 0x4242 and r.ax == 0x0200, string.format("BX %04X AX %04X", r.bx, r.ax))
  assert(m:screen()[1]:find("ok", 1, true), m:screen()[1])
end

assert(checks[name], "no program check named " .. tostring(name))()
print(name .. ": ok")
