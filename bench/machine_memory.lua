-- Resident size of the process before and after 100 machines are created and closed, three
-- times over: a closed machine should give its memory back.
local pc = require("pc")

local function resident_kib()
    for line in io.lines("/proc/self/status") do
        local kib = line:match("^VmRSS:%s+(%d+)")
        if kib then return tonumber(kib) end
    end
    error("no VmRSS line in /proc/self/status")
end

local start = resident_kib()
local peak = start
for round = 1, 3 do
    local machines = {}
    for i = 1, 100 do
        machines[i] = pc.machine{}
        machines[i]:load("sysserv")
    end
    peak = math.max(peak, resident_kib())
    for i = 1, 100 do machines[i]:close() end
    machines = nil
    collectgarbage()
end
local finish = resident_kib()
print(string.format("resident: %.1f MB at the start, %.1f MB with 100 machines, %.1f MB after 3 x 100 closed (%+.1f MB)",
                    start / 1024, peak / 1024, finish / 1024, (finish - start) / 1024))
