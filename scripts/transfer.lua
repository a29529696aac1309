-- Two PCs joined by a printer cable: a block goes across with 61h/30h, the bytes on the wire are
-- shown, one bit is corrupted on the way, the cable is pulled part-way through a block, and a
-- receiver with nobody sending runs out of time.
local pc = require("tsrdesk")

local sender, receiver = pc.machine{}, pc.machine{}
sender:load("sysserv")
receiver:load("sysserv")
local cable = pc.cable(sender, receiver)
for _, m in ipairs{sender, receiver} do m:int(0x61, {ah = 0x30, al = 0x02}) end  -- lines idle

local function send(text)
  sender:poke(sender:data(), 0, text)
  return sender:int(0x61, {ah = 0x30, al = 0x00, cx = #text, dx = 0}).dl
end
local function receive(size)
  return receiver:int(0x61, {ah = 0x30, al = 0x01, cx = size, dx = 0}).dl
end
local function received(n) return receiver:peek(receiver:data(), 0, n) end
local function hex(s)
  return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end))
end

-- Both calls at once, each on its own machine; the result of each comes back.
local sent, got = pc.together(function() return send("Hi!") end,
                              function() return receive(100) end)
print(string.format("sender %02Xh, receiver %02Xh: %q", sent, got, received(3)))
print("sender's bits:   " .. hex(cable:sent(sender)))
print("receiver's bits: " .. hex(cable:sent(receiver)))
assert(sent == 0 and got == 0 and received(3) == "Hi!")

-- The top bit of the first data byte flips on the wire (the sender's 33rd bit, after the
-- acknowledges of the ready byte, the start byte and the length): the check fails on both sides.
cable:corrupt(sender, 33)
sent, got = pc.together(function() return send("Hi!") end,
                        function() return receive(100) end)
print(string.format("corrupted: sender %02Xh, receiver %02Xh: %s", sent, got, hex(received(3))))
assert(sent == 0x03 and got == 0x03 and received(3) == "\xC8i!")

-- The cable comes out 0.3 s into a longer block: both sides run into their time-out (02h).
local long = string.rep("The quick brown fox. ", 50)
sent, got = pc.together(function()
  sender:after(0.3, function() cable:unplug() end)
  return send(long)
end, function() return receive(#long) end)
print(string.format("unplugged: sender %02Xh, receiver %02Xh", sent, got))
assert(sent == 0x02 and got == 0x02)

-- Plugged back in, it goes through; a receiver alone gets 06h, no connection.
cable:plug()
sent, got = pc.together(function() return send(long) end,
                        function() return receive(#long) end)
assert(sent == 0 and got == 0 and received(#long) == long)
cable:unplug()
got = pc.together(function() return receive(10) end, function() end)
print(string.format("nobody sends: receiver %02Xh", got))
assert(got == 0x06)
