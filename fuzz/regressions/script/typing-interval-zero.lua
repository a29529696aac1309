-- tsrdesk fuzz script
local pc = require('pc')
local made, m = pcall(pc.machine, {typing = 0, })
if not made then m = pc.machine{} end
pcall(function() m:keys('abc', 'abc') end)
pcall(function() m:load('sysserv') end)
pcall(function() m:keys(string.rep('x', 40)); m:advance(0.5) end)
