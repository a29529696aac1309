// The printer-port block transfer as a script drives it: two machines on a cable with
// pc.together, the bytes on the wire, faults on the cable and calls that miss each other.
#include <gtest/gtest.h>

#include "lua_run.h"

namespace tsrdesk::script {
namespace {

// Two machines with sysserv, joined by a cable, their lines as power-on left them (idle);
// helpers for the two calls.
constexpr const char* kPair = R"(
local function pair(profile)
  local a, b = pc.machine{profile = profile}, pc.machine{profile = profile}
  a:load("sysserv"); b:load("sysserv")
  local cable = pc.cable(a, b)
  return a, b, cable
end
local function send(m, bytes, regs)
  m:poke(m:data(), 0, bytes)
  regs = regs or {}
  regs.ah, regs.al, regs.cx, regs.dx = 0x30, 0x00, #bytes, 0
  return m:int(0x61, regs)
end
local function receive(m, size, regs)
  regs = regs or {}
  regs.ah, regs.al, regs.cx, regs.dx = 0x30, 0x01, size, 0
  return m:int(0x61, regs)
end
local function hex(s)
  return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end))
end
local TICK = 65536 / 1193182
)";

// The body, with the pair's helpers, must run to its end.
void expect_runs(const std::string& body) {
    testing::expect_runs(std::string(kPair) + body);
}

TEST(ScriptTransfer, TheBytesOnTheWireAndEveryRegisterGivenBack) {
    expect_runs(R"(
        local a, b, cable = pair()
        local given = {bx = 0x1111, si = 0x2222, di = 0x3333, bp = 0x4444, es = 0x5555,
                       cf = true, zf = true}
        local function copy(t) local c = {} for k, v in pairs(t) do c[k] = v end return c end
        local s, r = pc.together(function() return send(a, "\1\2\3", copy(given)) end,
                                 function() return receive(b, 100, copy(given)) end)
        assert(s.dx == 0x0000 and r.dx == 0x0000, "DL = 00h, DH = 00h")
        assert(r.cx == 3, "the receiver's CX is the length")
        assert(b:peek(b:data(), 0, 3) == "\1\2\3")
        for _, side in ipairs{{out = s, m = a, ax = 0x3000}, {out = r, m = b, ax = 0x3001}} do
          assert(side.out.ax == side.ax and side.out.ds == side.m:data(), "AX and DS")
          for name, value in pairs(given) do
            assert(side.out[name] == value, name .. " comes back unchanged")
          end
        end
        -- Receiver: the ready byte, an acknowledge (00h) per byte it takes, the confirmation.
        -- Sender: acknowledges for the ready byte and the confirmation around its own bytes.
        assert(hex(cable:sent(b)) == "5A 00 00 00 00 00 00 00 F7 ", hex(cable:sent(b)))
        assert(hex(cable:sent(a)) == "00 A5 03 00 01 02 03 F7 00 ")
        assert(a:inb(0x378) & 0x02 == 0x02 and b:inb(0x378) & 0x02 == 0x02, "clock lines idle")
    )");
}

TEST(ScriptTransfer, ABufferExactlyFullOneShortAndAnEmptyBlock) {
    expect_runs(R"(
        for _, c in ipairs{
          {length = 200, buffer = 200, sent = 0x00, received = 0x00, cx = 200},
          {length = 200, buffer = 199, sent = 0x02, received = 0x01, cx = 200},
          {length = 0, buffer = 0, sent = 0x00, received = 0x00, cx = 0},
        } do
          local a, b = pair()
          local block = string.rep("\xA5\x5A\x00\xFF", 50):sub(1, c.length)
          local s, r = pc.together(function() return send(a, block) end,
                                   function() return receive(b, c.buffer) end)
          local what = c.length .. " bytes into " .. c.buffer
          assert(s.dl == c.sent, what .. ": sender " .. s.dl)
          assert(r.dl == c.received and r.cx == c.cx, what .. ": receiver " .. r.dl .. " " .. r.cx)
          if c.received == 0 then assert(b:peek(b:data(), 0, c.length) == block, what) end
        end
    )");
}

TEST(ScriptTransfer, ACorruptedBitFailsTheCheckAndNoConfirmationIsSent) {
    expect_runs(R"(
        local a, b, cable = pair()
        -- The sender's bits: 8 acknowledges of the ready byte, then A5h and the two length
        -- bytes; bit 33 is the top bit of the first data byte.
        cable:corrupt(a, 33)
        local ends = {}
        local s, r = pc.together(
          function() local out = send(a, "\x10\x20\x30"); ends.a = a:now(); return out end,
          function() local out = receive(b, 3); ends.b = b:now(); return out end)
        assert(r.dl == 0x03 and r.cx == 3, "receiver: bad check, the length in CX")
        assert(s.dl == 0x03, "sender: no confirmation came")
        assert(b:peek(b:data(), 0, 3) == "\x90\x20\x30", "the byte as it arrived stays")
        assert(hex(cable:sent(b)) == "5A 00 00 00 00 00 00 00 ", "no confirmation byte")
        assert(math.abs(ends.a - ends.b) < 1.5 * TICK,
               "the receiver's pause lasts out the sender's wait for the confirmation")
        -- The fault was once: the next block goes through.
        s, r = pc.together(function() return send(a, "ok") end,
                           function() return receive(b, 2) end)
        assert(s.dl == 0 and r.dl == 0 and b:peek(b:data(), 0, 2) == "ok")
    )");
}

TEST(ScriptTransfer, NoPeerAndCallsThatStartTicksApart) {
    expect_runs(R"(
        -- Alone, or with a peer that does nothing: 06h after about nine ticks.
        for _, al in ipairs{0x00, 0x01} do
          local a, b = pair()
          local start = a:now()
          local out = pc.together(function() return a:int(0x61, {ah = 0x30, al = al, cx = 4}) end,
                                  function() end)
          assert(out.dl == 0x06, "AL " .. al .. ": " .. out.dl)
          local took = (a:now() - start) / TICK
          assert(took > 8 and took < 10.5, "took " .. took .. " ticks")
        end
        local lone = pc.machine{}
        lone:load("sysserv")
        assert(lone:int(0x61, {ah = 0x30, al = 0x01, cx = 4}).dl == 0x06, "no cable at all")

        -- A side that starts late: a few ticks are waited for, more than nine are not. Each
        -- pair is fresh from power-on, so this is also their first transfer.
        for _, c in ipairs{{late = "sender", ticks = 4, dl = 0x00},
                           {late = "receiver", ticks = 4, dl = 0x00},
                           {late = "sender", ticks = 8, dl = 0x00, profile = "xt"},
                           {late = "receiver", ticks = 2, dl = 0x00, profile = "xt"},
                           {late = "sender", ticks = 12, dl = 0x06},
                           {late = "receiver", ticks = 12, dl = 0x06}} do
          local a, b = pair(c.profile)
          local function later(m, who)
            if c.late == who then m:advance(c.ticks * TICK) end
          end
          local s, r = pc.together(
            function() later(a, "sender"); return send(a, "late") end,
            function() later(b, "receiver"); return receive(b, 10) end)
          local what = (c.profile or "at") .. ", " .. c.late .. " " .. c.ticks .. " ticks late"
          assert(s.dl == c.dl and r.dl == c.dl, what .. ": " .. s.dl .. " " .. r.dl)
        end
    )");
}

TEST(ScriptTransfer, ASenderThatStopsAndACableUnpluggedMidBlock) {
    expect_runs(R"(
        -- About 0.8 s of sending after the 0.12 s of the ready and start bytes.
        local block = string.rep("0123456789", 100)
        -- The sending program is stopped a little way in: the receiver times out with 02h and
        -- keeps what came.
        local a, b = pair()
        local s, r = pc.together(
          function()
            a:after(0.3, function() error("the sender stops") end)
            local ok, message = pcall(send, a, block)
            assert(not ok and message:find("the sender stops"), message)
            return "stopped"
          end,
          function() return receive(b, #block) end)
        assert(s == "stopped" and r.dl == 0x02, "receiver " .. r.dl)
        assert(b:peek(b:data(), 0, 10) == "0123456789", "the first bytes stay in the buffer")

        -- Unplugged part-way: both sides time out; plugged back, the next block goes through.
        local a, b, cable = pair()
        local s, r = pc.together(
          function()
            a:after(0.3, function() cable:unplug() end)
            return send(a, block)
          end,
          function() return receive(b, #block) end)
        assert(s.dl == 0x02 and r.dl == 0x02, s.dl .. " " .. r.dl)
        assert(not cable:plugged())
        cable:plug()
        s, r = pc.together(function() return send(a, block) end,
                           function() return receive(b, #block) end)
        assert(s.dl == 0 and r.dl == 0 and b:peek(b:data(), 0, #block) == block)
    )");
}

TEST(ScriptTransfer, IdleLinesThePauseAndUnknownSubfunctions) {
    expect_runs(R"(
        for _, c in ipairs{{al = 0x02, dl = 0x00, ticks = 0}, {al = 0x03, dl = 0x00, ticks = 0},
                           {al = 0x04, dl = 0x00, ticks = 9}, {al = 0x05, dl = 0x04, ticks = 0},
                           {al = 0xFF, dl = 0x04, ticks = 0}} do
          local m = pc.machine{}
          m:load("sysserv")
          m:outb(0x378, 0xFD)
          local start = m:now()
          local r = m:int(0x61, {ah = 0x30, al = c.al, dh = 0x77, cx = 0x1234})
          local ticks = (m:now() - start) / TICK
          local what = string.format("AL %02Xh", c.al)
          assert(r.dl == c.dl and r.dh == 0x77 and r.cx == 0x1234, what)
          assert(m:inb(0x378) == 0x02, what .. ": the idle byte 02h on the data lines")
          assert(math.abs(ticks - c.ticks) < 1, what .. " took " .. ticks .. " ticks")
        end
    )");
}

}  // namespace
}  // namespace tsrdesk::script
