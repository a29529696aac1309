// The pc module: register tables, routines calling back into Lua, errors, timers, keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lua_run.h"
#include "picture/png_decode.h"

namespace tsrdesk::script {
namespace {

using testing::expect_error;
using testing::expect_runs;
using testing::run_lua;

TEST(RegisterTables, HalvesFullRegistersAndFlags) {
    expect_runs(R"(
        local m = pc.machine{}
        local seen
        local seg, off = m:routine(function(r) seen = r end)
        m:call(seg, off, {ax = 0x1234, bl = 0x56, bh = 0x78, cx = 0xFFFF, cl = 0x01, ds = 0x2000})
        assert(seen.ax == 0x1234 and seen.ah == 0x12 and seen.al == 0x34)
        assert(seen.bx == 0x7856, "halves build the word")
        assert(seen.cx == 0xFF01, "a half overrides its word")
        assert(seen.dx == 0 and seen.si == 0, "registers not given are 0")
        assert(seen.ds == 0x2000 and seen.es == m:data(), "ES defaults to the script's data segment")
        local r = m:int(0x16, {ah = 1})
        assert(r.zf == true and r.cf == false and type(r.flags) == "number")
    )");
}

TEST(RegisterTables, OutOfRangeValuesAreErrorsNamingTheRegister) {
    expect_error("local m = pc.machine{} m:int(0x10, {ax = 0x10000})", "register ax");
    expect_error("local m = pc.machine{} m:int(0x10, {al = 256})", "register al");
    expect_error("local m = pc.machine{} m:int(0x10, {bx = 1.5})", "register bx");
    expect_error("local m = pc.machine{} m:int(300, {})", "interrupt number");
    // A misspelt register would otherwise be passed over, in a call and in a routine's table.
    expect_error("local m = pc.machine{} m:int(0x10, {Ah = 0})",
                 "bad argument #2 to 'int' (unknown key \"Ah\"; the keys are ax, bx,");
    expect_error("local m = pc.machine{} m:call(0, 0, {0x1234})", "unknown key 1");
    expect_error(R"(
        local m = pc.machine{}
        local seg, off = m:routine(function(r) r.CF = true end)
        m:call(seg, off, {}))",
                 "a routine's register table: unknown key \"CF\"");
}

TEST(Routines, ChangeTheirTableInPlaceOrReturnANewOne) {
    expect_runs(R"(
        local m = pc.machine{}
        local a_seg, a_off = m:routine(function(r) r.ax = 7; r.dl = 9 end)
        local b_seg, b_off = m:routine(function(r) return {bx = 0x4242} end)
        local r = m:call(a_seg, a_off, {dx = 0x1100})
        assert(r.ax == 7 and r.dx == 0x1109)
        r = m:call(b_seg, b_off, {ax = 5})
        assert(r.bx == 0x4242 and r.ax == 5)
        -- A routine as an interrupt handler, calling back into the machine.
        local seg, off = m:routine(function(r)
          local inner = m:int(0x16, {ah = 2})
          r.ax = inner.al + 1
        end)
        m:setvector(0x66, seg, off)
        assert(m:int(0x66, {}).ax == 1)
    )");
}

TEST(Routines, AnErrorInsideReachesTheCallerWithItsTraceback) {
    expect_runs(R"(
        local m = pc.machine{}
        local seg, off = m:routine(function(r) error("broken callback") end)
        m:setvector(0x66, seg, off)
        local ok, message = pcall(m.int, m, 0x66, {})
        assert(not ok)
        assert(message:find("broken callback"), message)
        assert(message:find("traceback"), message)
        -- The machine goes on afterwards.
        assert(m:int(0x16, {ah = 2}).ah == 2)
    )");
    expect_error(R"(
        local m = pc.machine{}
        local seg, off = m:routine(function(r) error("deep trouble") end)
        m:call(seg, off, {})
    )",
                 "deep trouble");
}

// A call made from a routine, or from a timer while a call waits, without SS and SP of its own
// runs below the frame of the call under way, which then returns as it should: here with the
// flags its caller passed (60h/03h gives them back) and the key it waited for.
TEST(Routines, NestedCallsWithoutAStackLeaveTheRunningFrameWhole) {
    expect_runs(R"(
        local m = pc.machine{}
        m:load("sysserv") m:load("uiserv")
        local inner
        local empty_seg, empty_off = m:routine(function() end)
        local seg, off = m:routine(function(r)
          inner = m:int(0x61, {ah = 0x22})
          m:call(empty_seg, empty_off, {})
          r.ax = 0x1234
        end)
        m:int(0x60, {ah = 2, dl = 1, es = seg, bx = off})
        for _, f in ipairs{{cf = true, zf = true}, {cf = true, zf = false},
                           {cf = false, zf = true}} do
          local out = m:int(0x60, {ah = 3, cf = f.cf, zf = f.zf, si = 0x5555, bp = 0x7777})
          local what = "CF " .. tostring(f.cf) .. ", ZF " .. tostring(f.zf)
          assert(out.ax == 0x1234, what .. ": the callback's AX")
          assert(out.cf == f.cf and out.zf == f.zf, what .. ": the flags as passed")
          assert(out.si == 0x5555 and out.bp == 0x7777, what .. ": SI and BP")
          assert(inner.ss == 0x0180 and inner.sp < 0x0800 - 6, what .. ": below the frame")
        end
        -- A handler reached by INT that reports in CF after a nested call: ZF as passed.
        local hseg, hoff = m:routine(function(r) m:int(0x16, {ah = 0x02}); r.cf = true end)
        m:setvector(0x66, hseg, hoff)
        local out = m:int(0x66, {zf = true})
        assert(out.cf and out.zf, "the handler's CF and the caller's ZF")
        -- A timer that comes while INT 16h waits for a key.
        m:after(0.05, function()
          assert(m:int(0x10, {ah = 0x0F}).al == 0x03)
          m:keys("x")
        end)
        local key = m:int(0x16, {ah = 0x00, cf = true, zf = true})
        assert(key.al == string.byte("x"), "the key typed")
        assert(key.cf and key.zf, "the waiting call's flags")
        -- A stack given is taken as it stands.
        m:after(0.05, function()
          local given = m:int(0x11, {ss = 0x0180, sp = 0x0600, bx = 0x4242})
          assert(given.ss == 0x0180 and given.sp == 0x0600 and given.bx == 0x4242)
          local sp_only = m:int(0x11, {sp = 0x0500})
          assert(sp_only.ss == 0x0180 and sp_only.sp == 0x0500)
          m:keys("y")
        end)
        assert(m:int(0x16, {ah = 0x00}).al == string.byte("y"))
    )");
}

// Routines and timers run Lua on the thread of the outermost method that runs the machine,
// never on one that a method called from inside them came from: that may be a coroutine long
// dead and collected by the time the next timer comes.
TEST(Routines, RunOnTheOutermostCallersThreadAfterACoroutineTouchedTheMachine) {
    expect_runs(R"(
        local m = pc.machine{}
        local threads = {}
        local function note() threads[#threads + 1] = coroutine.running() end
        local seg, off = m:routine(function(r) note(); r.ax = 0x77 end)
        local function touch() coroutine.wrap(function() m:peekb(0, 0) end)() end
        m:after(1, function() note(); touch(); collectgarbage(); collectgarbage() end)
        m:after(2, function() note(); assert(m:call(seg, off, {}).ax == 0x77) end)
        m:advance(3)
        local main = coroutine.running()
        assert(#threads == 3)
        for _, t in ipairs(threads) do assert(t == main) end
        -- Called from a coroutine, the routine runs on it, and its errors reach the
        -- coroutine's caller as errors of the call.
        local co
        co = coroutine.create(function() return m:call(seg, off, {}).ax end)
        local ok, ax = coroutine.resume(co)
        assert(ok and ax == 0x77 and threads[4] == co)
        local bad_seg, bad_off = m:routine(function(r) return {ax = 0x10000} end)
        local ok, message = coroutine.resume(coroutine.create(function()
          return m:call(bad_seg, bad_off, {}) end))
        assert(not ok and message:find("register ax"), message)
        assert(m:int(0x16, {ah = 2}).ah == 2, "the machine goes on")
    )");
}

// A callback that calls back into itself until the machine refuses: one message, the cause at
// its start, one traceback, however deep the nesting went.
TEST(Routines, AnErrorThroughNestedCallbacksIsPassedOnOnce) {
    const auto r = run_lua(R"(
        local m = pc.machine{}
        m:load("sysserv") m:load("uiserv")
        local seg, off = m:routine(function(r) m:int(0x60, {ah = 3}) end)
        m:int(0x60, {ah = 2, dl = 1, es = seg, bx = off})
        m:int(0x60, {ah = 3})
    )");
    EXPECT_EQ(r.status, 1);
    EXPECT_LT(r.err.size(), 2500u) << r.err;
    const auto cause = r.err.find("nested more than 256 deep");
    EXPECT_LT(cause, 120u) << r.err;
    const auto traceback = r.err.find("stack traceback");
    EXPECT_GT(traceback, cause);
    EXPECT_EQ(r.err.find("stack traceback", traceback + 1), std::string::npos) << r.err;
}

// Arguments are checked as the Lua values given: a value past the range of the C++ type it
// ends up in is an error that shows the value, never a wrapped one taken silently.
TEST(Arguments, AreCheckedBeforeTheyAreNarrowed) {
    struct Case {
        const char* call;
        const char* fragment;
    };
    const Case cases[] = {
        {"m:wav('/dev/null', 2^32 + 8000)", "not 4294975296"},
        {"m:wav('/dev/null', 8000, 2^32 + 8)", "not 4294967304"},
        {"m:wav('/dev/null', 8000, 12)", "8 or 16"},
        {"m:peek(0, 0, 2^40)", "not 1099511627776"},
        {"m:alloc(2^32 + 16)", "not 4294967312"},
        {"m:text(0, 2^33, 1)", "column must be from 0 to 255"},
        {"m:text(0, 0, -1)", "not -1"},
        {"m:pokeb(0, 0, 2^32 + 1)", "not 4294967297"},
        {"m:int(2^32 + 0x10, {ah = 0x0E})", "not 4294967312"},
        {"pc.machine{date = '1993-05-17x'}", "YYYY-MM-DD"},
        {"pc.machine{date = '99999999999-05-17'}", "YYYY-MM-DD"},
        {"pc.machine{date = '-1993-05-17'}", "YYYY-MM-DD"},
        {"pc.machine{time = '25:00:00'}", "valid moment"},
        {"pc.machine{time = '12:00'}", "HH:MM:SS"},
    };
    for (const auto& c : cases)
        expect_error(std::string("local m = pc.machine{} ") + c.call, c.fragment);
    expect_runs(
        "local m = pc.machine{date = '2001-2-3', time = '7:08:09'} "
        "assert(m:time():find('2001-02-03 07:08:09', 1, true), m:time())");
}

TEST(Faults, AreLuaErrorsCatchableWithPcall) {
    expect_runs(R"(
        local m = pc.machine{}
        local ok, message = pcall(m.int, m, 0x60, {})
        assert(not ok and message:find("INT 60h"), message)
        ok, message = pcall(m.int, m, 0x16, {ah = 0})
        assert(not ok and message:find("waits for a key"), message)
        ok, message = pcall(m.load, m, "nosuch")
        assert(not ok and message:find("nosuch"), message)
        ok, message = pcall(m.keys, m, "<Nope>")
        assert(not ok and message:find("<Nope>"), message)
        local seg, off = m:routine(function() m:close() end)
        ok, message = pcall(m.call, m, seg, off, {})
        assert(not ok and message:find("cannot be closed"), message)
        -- A timer comes in the middle of a port access, with no routine frame active: the
        -- machine runs all the same, from a coroutine too.
        m:after(0, function() m:close() end)
        ok, message = pcall(m.inb, m, 0x61)
        assert(not ok and message:find("cannot be closed"), message)
        m:after(0, function() coroutine.wrap(function() m:close() end)() end)
        ok, message = pcall(m.outb, m, 0x80, 0)
        assert(not ok and message:find("cannot be closed"), message)
        assert(m:int(0x16, {ah = 2}).ah == 2, "the machine goes on")
        m:close()
        ok, message = pcall(m.now, m)
        assert(not ok and message:find("closed"), message)
    )");
    // A script that calls __gc itself leaves a closed machine or cable, never a freed one.
    expect_runs(R"(
        local m = pc.machine{}
        local a, b = pc.machine{}, pc.machine{}
        local c = pc.cable(a, b)
        for _ = 1, 2 do getmetatable(m).__gc(m) getmetatable(c).__gc(c) end
        local ok, message = pcall(m.now, m)
        assert(not ok and message:find("closed"), message)
        ok, message = pcall(c.plug, c)
        assert(not ok and message:find("closed"), message)
        -- Not while the machine runs: its frames would go on on freed memory.
        local gc = getmetatable(a).__gc
        local seg, off = a:routine(function() gc(a) end)
        ok, message = pcall(a.call, a, seg, off, {})
        assert(not ok and message:find("cannot be closed"), message)
        a:after(0.1, function() gc(a) end)
        ok, message = pcall(a.advance, a, 1)
        assert(not ok and message:find("cannot be closed"), message)
        ok, message = pcall(pc.together, function() a:advance(0.1); gc(b); a:advance(0.1) end,
                            function() b:advance(0.5) end)
        assert(not ok and message:find("side 1: .*while pc.together drives it"), message)
        assert(a:int(0x16, {ah = 2}).ah == 2 and b:now() > 0, "both go on")
    )");
    expect_error("local m = pc.machine{} m:int(0x16, {ah = 0})", "virtual time");
    expect_error("pc.machine{date = '1993-02-30'}", "valid moment");
}

TEST(Timers, RunFromInsideAWaitingServiceAndMayQueueKeys) {
    expect_runs(R"(
        local m = pc.machine{}
        local fired_at
        m:after(2.5, function() fired_at = m:now(); m:keys("<Esc>") end)
        -- The read waits until the timer types its key.
        assert(m:int(0x16, {ah = 0}).ax == 0x011B)
        assert(fired_at and fired_at >= 2.5 and fired_at < 2.6, tostring(fired_at))
    )");
}

// A timer runs once: what it holds is let go as it rings, or a script that sets timers all day
// grows until it runs out of memory.
TEST(Timers, LetGoOfTheirFunctionOnceTheyHaveRung) {
    expect_runs(R"(
        local m = pc.machine{}
        local held = setmetatable({}, {__mode = "k"})
        for _, fn in ipairs({function() end, function() error("rang badly") end}) do
          held[fn] = true
          m:after(0.1, fn)
        end
        assert(not pcall(m.advance, m, 0.2))
        m:advance(0.2)
        collectgarbage(); collectgarbage()
        assert(next(held) == nil, "a rung timer's function is still held")
    )");
}

TEST(Screen, TextAttributesCursorTonesAndTime) {
    expect_runs(R"(
        local m = pc.machine{date = "1993-05-17", time = "14:30:00"}
        m:int(0x10, {ah = 0x0E, al = string.byte("A")})
        assert(m:screen()[1] == "A" and #m:screen() == 25)
        assert(m:text(0, 0, 1) == "A" and m:attr(0, 0) == 7)
        local row, col, first, last, visible = m:cursor()
        assert(row == 0 and col == 1 and first == 6 and last == 7 and visible)
        m:int(0x10, {ah = 0x0E, al = 7})
        local tones = m:tones()
        assert(#tones == 1 and tones[1].divisor == 0x533 and tones[1].length > 0.4)
        assert(m:time():find("1993-05-17 14:30", 1, true), m:time())
        m:poke(m:data(), 0, "hi\0")
        assert(m:cstr(m:data(), 0) == "hi" and m:peekb(m:data(), 1) == string.byte("i"))
        m:pokew(m:data(), 4, 0xBEEF)
        assert(m:peekw(m:data(), 4) == 0xBEEF and m:peek(m:data(), 4, 2) == "\xEF\xBE")
        local seg = m:alloc(100)
        assert(seg > 0 and m:peek(seg, 0, 100) == string.rep("\0", 100))
        m:outb(0x70, 0x04)
        assert(m:inb(0x71) == 0x14)
    )");
}

TEST(MachineOptions, ProfileModelModeAndPorts) {
    expect_runs(R"(
        local m = pc.machine{model = 0xFE, mode = 7, serial = {0x3F8, 0, 0x3E8}}
        assert(m:peekb(0xF000, 0xFFFE) == 0xFE)
        assert(m:int(0x10, {ah = 0x0F}).al == 7)
        assert(m:peekw(0x40, 0) == 0x3F8 and m:peekw(0x40, 2) == 0 and m:peekw(0x40, 4) == 0x3E8)
        local xt = pc.machine{profile = "xt"}
        assert(xt:peekb(0xF000, 0xFFFE) == 0xFE)
    )");
    expect_error("pc.machine{profile = 'pdp11'}", "profile");
    expect_error("pc.machine{date = 'yesterday'}", "YYYY-MM-DD");
    expect_error("pc.machine{bogus = 1}",
                 "bad argument #1 to 'machine' (unknown key \"bogus\"; the keys are profile, "
                 "model, date, time, mode, serial, printer, typing, bare, cpu)");
}

// A NUL byte would cut a path or a name short where the system reads it: the file written or
// the program loaded would be another than the one named. Every binding refuses it, writes
// nothing, and says so whole.
TEST(Arguments, APathOrANameWithANulByteIsRefused) {
    const std::string dir = ::testing::TempDir() + "nul-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    struct Case {
        std::string call;
        const char* fragment;
    };
    const Case cases[] = {
        {"m:png(dir .. '/shot\\0.png')",
         "bad argument #1 to 'png' (the path holds a NUL byte (byte"},
        {"m:png(dir .. '/shot.png', 1, '/no\\0font.psf')", "the font's path holds a NUL byte"},
        {"m:wav(dir .. '/shot\\0.wav')", "bad argument #1 to 'wav' (the path holds a NUL byte"},
        {"m:load('sysserv\\0x')", "the program's name holds a NUL byte (byte 8 of 9)"},
        {"m:drive(dir .. '\\0x')", "bad argument #1 to 'drive' (the drive folder holds a NUL"},
        {"m:drive(dir) m:exec('T\\0x')", "the program's name holds a NUL byte (byte 2 of 3)"},
        {"pc.machine{profile = 'at\\0'}", "the profile holds a NUL byte"},
        {"pc.machine{date = '1993-05-17\\0x'}", "not \"1993-05-17\\0x\""},
        {"m:keys('<F1\\0>')", "unknown key <F1\\0>"},
        {"m:int(0x16, {ah = 0, ['a\\0x'] = 1})", "unknown key \"a\\0x\""},
    };
    for (const Case& c : cases)
        expect_error("local dir = '" + dir + "' local m = pc.machine{} " + c.call, c.fragment);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a file was written under a shortened name";
    std::filesystem::remove_all(dir);
}

class Png : public picture::testing::WithPcFont {};

TEST_F(Png, WritesTheScreenAndChecksItsArguments) {
    const std::string path = ::testing::TempDir() + "script.png";
    expect_runs("local m = pc.machine{mode = 1} m:png('" + path + "', 2)");
    const auto png = picture::testing::decode_png(path);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 720);  // 40 columns, doubled
    EXPECT_EQ(png.height, 800);
    expect_error("local m = pc.machine{} m:png('x.png', 9)", "the scale is 1 to 4");
    expect_error("local m = pc.machine{} m:png('" + ::testing::TempDir() + "none/x.png')",
                 "cannot write PNG file");
    expect_error("local m = pc.machine{} m:png('x.png', 1, '/no/font.psf')",
                 "cannot read font /no/font.psf");
}

}  // namespace
}  // namespace tsrdesk::script
