-- tsrdesk fuzz script
local pc = require('pc')
if not made then m = pc.machine{} end
local rs, ro, cables = {}, {}, {}
local m2 = pc.machine{}
pcall(function() pc.together(function() m:load('uiserv'); m:int(0x4A, {ah = math.mininteger, }); pc.together(function() m:chain(rs[2], ro[2], {}); m:chain(rs[2], ro[2], {zf = true, });  end, function() local m = m2;  end);  end, function() local m = m2; local s, o = m:routine(function(r) m:chain(rs[2], ro[2], {}); m:call(rs[1], ro[1], 5); m:call(-1, 0, nil); return {dx = 11008, cf = true, } end); rs[#rs + 1], ro[#ro + 1] = s, o; m:setvector(0x66, s, o); local c = cables[1] or pc.cable(m, m2); cables[1] = c; c:sent(m); m:pokew(6425, 6425, 26158);  end) end)
pcall(function() local s, o = m:routine(function(r) m:tones(); m:load('sysserv'); m:load('sysserv'); return nil end); rs[#rs + 1], ro[#ro + 1] = s, o; m:setvector(0x1C, s, o) end)
pcall(function() pc.together(function() m:now(); coroutine.wrap(function() m:keys('<Esc>'); m:int(0x16, {ah = 0});  end)();  end, function() local m = m2; m:attr(240, 122); m:chain(rs[2], ro[2], {}); old_seg, old_off = m:vector(0x1A);  end) end)
