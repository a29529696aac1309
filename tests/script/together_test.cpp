// pc.together and pc.cable as a script sees them: results, errors that name their side, the
// one-machine-per-side rule, callbacks on the side's own thread, and the cable's own errors.
#include <gtest/gtest.h>

#include "lua_run.h"

namespace tsrdesk::script {
namespace {

using testing::expect_error;
using testing::expect_runs;

TEST(Together, ReturnsBothResultsAndRunsCallbacksOnTheSidesOwnThread) {
    expect_runs(R"(
        local a, b = pc.machine{}, pc.machine{}
        local order = {}
        local x, y = pc.together(
          function()
            local me = coroutine.running()
            local on_me
            a:after(0.45, function() on_me = coroutine.running() == me end)
            for i = 1, 3 do a:advance(0.3); order[#order + 1] = "a" .. i end
            assert(on_me, "a's timer ran on side 1's thread")
            return "first"
          end,
          function()
            for i = 1, 3 do b:advance(0.25); order[#order + 1] = "b" .. i end
          end)
        assert(x == "first" and y == nil)
        -- In virtual-time order: b at 0.25, 0.5, 0.75 and a at 0.3, 0.6, 0.9.
        assert(table.concat(order, " ") == "b1 a1 b2 a2 b3 a3", table.concat(order, " "))
        assert(math.abs(a:now() - b:now()) < 0.1, "the side done first idled on")
        -- Afterwards each machine runs alone again, and a timer calls back on the main thread.
        local main = coroutine.running()
        local on_main
        a:after(0.1, function() on_main = coroutine.running() == main end)
        a:advance(0.2)
        assert(on_main)
    )");
}

TEST(Together, ErrorsNameTheirSide) {
    struct Case {
        const char* script;
        const char* fragment;
    };
    const Case cases[] = {
        {"pc.together(function() end, function() error('broken') end)", "side 2: test.lua:"},
        {"pc.together(function() error('one') end, function() error('two') end)",
         "side 1: test.lua:2: one"},
        {"pc.together(function() error('one') end, function() error('two') end)",
         "side 2: test.lua:2: two"},
        {"local a, b = pc.machine{}, pc.machine{}\n"
         "pc.together(function() a:advance(1) end, function() b:advance(0.1); a:peekb(0, 0) end)",
         "side 2 cannot use the machine that side 1 drives"},
        {"local a, b = pc.machine{}, pc.machine{}\n"
         "pc.together(function() a:advance(1); b:advance(1) end, function() end)",
         "side 1 drives another machine already"},
        {"local a = pc.machine{}\npc.together(function() a:advance(1); a:close() end, "
         "function() end)",
         "cannot be closed while pc.together drives it"},
        {"pc.together(function() pc.together(function() end, function() end) end, "
         "function() end)",
         "cannot run inside another"},
        {"pc.together(function() end)", "bad argument #2"},
    };
    for (const Case& c : cases)
        expect_error(c.script, c.fragment);
}

TEST(Together, ASideThatDrivesNoMachineAndACaughtErrorLeaveThePairUsable) {
    expect_runs(R"(
        local a, b = pc.machine{}, pc.machine{}
        local ok, message = pcall(pc.together,
          function() a:advance(0.1); error("gone") end,
          function() return 6 * 7 end)
        assert(not ok and message:find("side 1: .*gone"), message)
        local x, y = pc.together(function() return a:now() > 0 end,
                                 function() b:advance(0.1); return "again" end)
        assert(x == true and y == "again")
    )");
}

// The side done first idles its machine on while the other works. Its last method came from a
// coroutine that is dead and collected by then: the ticks' routine must not call Lua on it.
TEST(Together, ASideDoneFirstCallsBackOnItsOwnThreadWhileItIdles) {
    expect_runs(R"(
        local a, b = pc.machine{}, pc.machine{}
        local side, ticks, elsewhere = nil, 0, 0
        local s, o = a:routine(function(r)
          ticks = ticks + 1
          if coroutine.running() ~= side then elsewhere = elsewhere + 1 end
          collectgarbage()
        end)
        a:setvector(0x1C, s, o)
        pc.together(
          function()
            side = coroutine.running()
            coroutine.wrap(function() a:now() end)()
          end,
          function()
            for i = 1, 10 do b:advance(0.1); collectgarbage() end
          end)
        assert(ticks > 10, ticks)
        assert(elsewhere == 0, elsewhere .. " ticks called back elsewhere")
    )");
}

TEST(Cable, StaysWithItsMachinesAndRefusesWhatCannotBeWired) {
    expect_runs(R"(
        local a, b = pc.machine{}, pc.machine{}
        pc.cable(a, b)  -- the handle is dropped; the cable stays
        collectgarbage()
        a:outb(0x378, 0x03)
        assert(b:inb(0x379) & 0x30 == 0x30, "b sees a's data and clock lines")
        local ok, message = pcall(pc.cable, a, pc.machine{})
        assert(not ok and message:find("plugged into this machine's printer port already"))
    )");
    struct Case {
        const char* script;
        const char* fragment;
    };
    const Case cases[] = {
        {"local a = pc.machine{}\npc.cable(a, a)", "two different machines"},
        {"pc.cable(pc.machine{printer = {}}, pc.machine{})", "has no printer port"},
        {"local a, b = pc.machine{}, pc.machine{}\nlocal c = pc.cable(a, b)\n"
         "c:corrupt(pc.machine{}, 1)",
         "not a machine of this cable"},
        {"local a, b = pc.machine{}, pc.machine{}\npc.cable(a, b):corrupt(a, 0)",
         "counts bits from 1"},
        {"local a, b = pc.machine{}, pc.machine{}\nlocal c = pc.cable(a, b)\nb:close()\n"
         "c:unplug()",
         "this cable's machine has been closed"},
    };
    for (const Case& c : cases)
        expect_error(c.script, c.fragment);
}

}  // namespace
}  // namespace tsrdesk::script
