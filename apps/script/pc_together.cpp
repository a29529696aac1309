// pc.together(f1, f2): two Lua functions at once, each driving its own machine on one virtual
// timeline.
//
// How two sides run "at once" on one Lua state: each side has a Lua thread of its own (its own
// Lua stack) and a fiber of its own (its own C++ stack, where its machine's nested interrupt
// calls live), and a SharedTimeline resumes the side whose machine is behind in virtual time.
// Only one side runs at any moment and turns change only where a machine's time advances, so
// the Lua state is never used by two at once and every run takes the same turns. A Lua
// coroutine alone could not do it: a side has to stop in the middle of a machine call (a
// transfer waiting for its peer), deep in C++ frames that Lua cannot yield across.
#include <exception>
#include <stdexcept>
#include <string>

#include "apps/script/script_machine.h"
#include "platform/shared_timeline.h"

namespace tsrdesk::script::detail {

// The pc.together under way: which machine each side drives. It holds the machines so that
// they are not collected while driven, and when it ends their routines and timers call Lua on
// the thread that called pc.together again.
class TogetherRun {
  public:
    TogetherRun(ScriptSession& session, lua_State* caller) : session_(session), caller_(caller) {
        session_.together = this;
    }
    ~TogetherRun() {
        session_.together = nullptr;
        for (int side = 0; side < 2; ++side) {
            if (!driven_[side]) continue;
            driven_[side]->current = caller_;
            luaL_unref(caller_, LUA_REGISTRYINDEX, anchors_[side]);
        }
    }
    TogetherRun(const TogetherRun&) = delete;
    TogetherRun& operator=(const TogetherRun&) = delete;

    // The running side takes up the machine at argument 1 of the method on L the first time
    // it uses it; the other side's machine or a second machine is an error.
    void take_up(lua_State* L, ScriptMachine& sm) {
        const int side = timeline_.running_side();
        if (side < 0 || driven_[side] == &sm) return;
        if (driven_[1 - side] == &sm)
            throw_error(L, "pc.together: side %d cannot use the machine that side %d drives",
                        side + 1, 2 - side);
        if (driven_[side])
            throw_error(L, "pc.together: side %d drives another machine already; a side drives one",
                        side + 1);
        lua_pushvalue(L, 1);
        anchors_[side] = luaL_ref(L, LUA_REGISTRYINDEX);
        driven_[side] = &sm;
        sm.current = L;
        // Waits here while this machine is ahead of the other side's.
        timeline_.attach(side, *sm.machine);
    }
    [[nodiscard]] bool drives(const ScriptMachine& sm) const {
        return driven_[0] == &sm || driven_[1] == &sm;
    }

    // Runs the function on top of each thread; returns what went wrong, side by side, or "".
    std::string run(lua_State* const (&threads)[2]) {
        const auto work = [&](int side) {
            return [this, &threads, side] {
                try {
                    call_lua(threads[side], session_, 0, 1);
                } catch (...) {
                    settle(side, threads[side]);
                    throw;
                }
                settle(side, threads[side]);
            };
        };
        timeline_.run(work(0), work(1));
        std::string failures;
        for (int side = 0; side < 2; ++side) {
            if (!timeline_.error(side)) continue;
            if (!failures.empty()) failures += "\n";
            failures += "side " + std::to_string(side + 1) + ": " + describe(timeline_.error(side));
        }
        return failures;
    }

  private:
    // Once a side's work has ended, its machine idles on until the other side's work ends, and
    // its routines and timers still call Lua. They do it on the side's own thread, which lives
    // until pc.together returns: the thread of the side's last method may be a coroutine that
    // is dead, and collected, by the time the next tick comes.
    void settle(int side, lua_State* thread) {
        if (driven_[side]) driven_[side]->current = thread;
    }

    static std::string describe(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (const NonLocalExit&) {
            return "control left the side for an outer activation (a program's exit, an alarm)";
        } catch (...) {
            return "an unknown error";
        }
    }

    ScriptSession& session_;
    lua_State* caller_;
    SharedTimeline timeline_;
    ScriptMachine* driven_[2] = {nullptr, nullptr};
    int anchors_[2] = {LUA_NOREF, LUA_NOREF};
};

void take_up_for_together(lua_State* L, ScriptMachine& sm) {
    if (sm.session->together) sm.session->together->take_up(L, sm);
}

bool driven_by_together(const ScriptMachine& sm) {
    return sm.session && sm.session->together && sm.session->together->drives(sm);
}

int together(lua_State* L) {
    ScriptSession& session = session_of(L);
    check_type(L, 1, LUA_TFUNCTION);
    check_type(L, 2, LUA_TFUNCTION);
    if (session.together) throw_error(L, "pc.together cannot run inside another one");
    lua_settop(L, 2);
    lua_State* threads[2];
    for (int side = 0; side < 2; ++side) {
        threads[side] = lua_newthread(L);  // kept at L's stack slots 3 and 4 while they run
        lua_pushvalue(L, 1 + side);
        lua_xmove(L, threads[side], 1);
    }
    std::string failures;
    {
        TogetherRun run(session, L);
        failures = run.run(threads);
    }
    if (!failures.empty()) throw std::runtime_error("pc.together: " + failures);
    for (lua_State* thread : threads)
        lua_xmove(thread, L, 1);
    return 2;
}

}  // namespace tsrdesk::script::detail
