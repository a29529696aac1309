// The keys of the terminal on their way to the typist: the queue's bound, and the program's own
// keys going first without leaving a key down.
#include "terminal/type_ahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bda.h"
#include "platform/machine.h"

namespace tsrdesk::terminal {
namespace {

using platform::KeyEvent;
using platform::Machine;
using platform::Registers;
using platform::ShiftKey;
using namespace std::chrono_literals;

constexpr std::uint16_t kF10 = 0x4400;

KeyInput stroke(std::uint16_t code) {
    return KeyInput{{KeyEvent::stroke(code)}};
}

// The next key the program reads (INT 16h AH=00h, waiting for it).
std::uint16_t read_key(Machine& m) {
    Registers r = m.caller_registers();
    r.ax = 0x0000;
    m.interrupt(0x16, r);
    return r.ax;
}

TEST(TypeAhead, KeysPastTheLimitAreLeftOutAndAnOwnKeyGoesFirst) {
    Machine m;
    const TypeAheadRules rules{8, {kF10}};
    LeftOut left_out;
    for (int i = 0; i < 20; ++i)
        type_key(m.keyboard(), stroke(0x1E61), rules, left_out);
    type_key(m.keyboard(), KeyInput{platform::tap(ShiftKey::NumLock)}, rules, left_out);
    EXPECT_EQ(m.keyboard().typed_waiting(), 8u);
    EXPECT_EQ(left_out.over_limit, 13u);
    // A paste takes the room there is, and tells how much found none.
    EXPECT_EQ(type_paste(m.keyboard(), "xyz", rules), 3u);

    type_key(m.keyboard(), stroke(kF10), rules, left_out);
    EXPECT_EQ(left_out.before_own, 8u);
    EXPECT_EQ(left_out.notice(),
              "keys: 21 left out (13 typed too fast, 8 passed by the key "
              "pressed)");
    EXPECT_EQ(read_key(m), kF10);
    EXPECT_FALSE(m.keyboard().input_pending());

    // With room again, a paste and keys are typed in order; an own key at an idle queue
    // leaves nothing out.
    EXPECT_EQ(type_paste(m.keyboard(), "hello world", rules), 3u);
    LeftOut none;
    for (const char c : std::string("hello wo"))
        EXPECT_EQ(read_key(m) & 0xFF, static_cast<std::uint16_t>(c));
    type_key(m.keyboard(), stroke(kF10), rules, none);
    EXPECT_EQ(read_key(m), kF10);
    EXPECT_EQ(none.notice(), "");
}

TEST(TypeAhead, AnOwnKeyLeavesNoLockKeyDown) {
    Machine m;
    const TypeAheadRules rules{100, {kF10}};
    LeftOut left_out;
    type_key(m.keyboard(), KeyInput{platform::tap(ShiftKey::CapsLock)}, rules, left_out);
    // The press has reached the BIOS, its release waits a typing interval behind it.
    m.idle(1ms);
    const auto bda = m.segment(0x0040);
    ASSERT_NE(bda.get(platform::bda::kKeysHeld) & platform::bda::kCapsLock, 0);
    type_key(m.keyboard(), KeyInput{platform::tap(ShiftKey::NumLock)}, rules, left_out);
    type_key(m.keyboard(), stroke(0x1E61), rules, left_out);
    type_key(m.keyboard(), stroke(kF10), rules, left_out);
    EXPECT_EQ(left_out.before_own, 2u) << "the NumLock tap and the a";
    EXPECT_EQ(read_key(m), kF10);
    m.idle(100ms);
    EXPECT_EQ(bda.get(platform::bda::kKeysHeld), 0) << "no key stays down";
    EXPECT_EQ(bda.get(platform::bda::kShiftFlags) & (platform::bda::kCapsLock | 0x20),
              platform::bda::kCapsLock)
        << "Caps Lock toggled once, Num Lock not at all";
}

}  // namespace
}  // namespace tsrdesk::terminal
