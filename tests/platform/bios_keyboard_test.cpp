// Keyboard interrupt and INT 16h: ring buffer, shift and lock state, waits and their limits.
#include <gtest/gtest.h>

#include "platform/bda.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;
using testing::unending_wait_message;

std::uint8_t shift_flags(Machine& m) {
    return m.segment(bda::kSegment).get(bda::kShiftFlags);
}

std::uint16_t read_key(Machine& m) {
    return call_int(m, 0x16, 0x0000).ax;
}

TEST(KeyRing, WrapsAroundTheSixteenWordBuffer) {
    Machine m;
    // Start near the end so the keys wrap past 40:3E back to 40:1E.
    const SegmentView bda = m.segment(bda::kSegment);
    bda.set(bda::kKeyHead, std::uint16_t{0x3A});
    bda.set(bda::kKeyTail, std::uint16_t{0x3A});
    m.keyboard().type(strokes_for_text("abcde"));
    m.idle(std::chrono::seconds(1));
    EXPECT_EQ(bda.get(bda::kKeyTail), 0x24);
    std::string got;
    for (int i = 0; i < 5; ++i)
        got.push_back(static_cast<char>(read_key(m) & 0xFF));
    EXPECT_EQ(got, "abcde");
    EXPECT_EQ(bda.get(bda::kKeyHead), 0x24);
}

TEST(KeyRing, FullBufferDropsTheKeyWithABeep) {
    Machine m;
    for (int i = 0; i < 16; ++i)
        m.keyboard().inject(KeyEvent::stroke(static_cast<std::uint16_t>(0x1E61 + i)));
    // Each injected event is handled by INT 09h before the next one arrives.
    m.idle(std::chrono::milliseconds(1));
    int count = 0;
    while (!call_int(m, 0x16, 0x0100).flag(Flag::Zero)) {
        read_key(m);
        ++count;
    }
    EXPECT_EQ(count, 15);
    ASSERT_EQ(m.speaker().tones().size(), 1u);
}

TEST(KeyRing, TypistNeverOverflowsTheBufferWithALongQueue) {
    Machine m;
    const std::string text(40, 'x');
    m.keyboard().type(strokes_for_text(text));
    m.idle(std::chrono::seconds(5));
    EXPECT_TRUE(m.keyboard().input_pending()) << "the rest waits for room";
    int read = 0;
    while (m.keyboard().input_pending() || !call_int(m, 0x16, 0x0100).flag(Flag::Zero)) {
        read_key(m);
        ++read;
    }
    EXPECT_EQ(read, 40);
    EXPECT_TRUE(m.speaker().tones().empty());
}

// With no typing interval the typist still waits for the controller and for room in the
// buffer; retrying at the same instant would never let time move on.
TEST(KeyRing, TypingWithoutAnIntervalStillWaitsForRoom) {
    MachineProfile p = MachineProfile::at();
    p.typing_interval = PitClocks{0};
    Machine m(p);
    const std::string text(40, 'z');
    m.keyboard().type(strokes_for_text(text));
    m.idle(std::chrono::milliseconds(100));
    int read = 0;
    while (m.keyboard().input_pending() || !call_int(m, 0x16, 0x0100).flag(Flag::Zero)) {
        read_key(m);
        ++read;
    }
    EXPECT_EQ(read, 40);
}

TEST(ShiftState, LockKeysToggleOnPressNeverOnRepeat) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> events;
        std::uint8_t flags;
        int keys_buffered;
    };
    const auto press = KeyEvent::press, release = KeyEvent::release;
    const Case cases[] = {
        {"caps tap", {press(ShiftKey::CapsLock), release(ShiftKey::CapsLock)}, bda::kCapsLock, 0},
        {"caps held with repeats",
         {press(ShiftKey::CapsLock), press(ShiftKey::CapsLock), press(ShiftKey::CapsLock)},
         bda::kCapsLock,
         0},
        {"num twice",
         {press(ShiftKey::NumLock), release(ShiftKey::NumLock), press(ShiftKey::NumLock),
          release(ShiftKey::NumLock)},
         0,
         0},
        {"scroll",
         {press(ShiftKey::ScrollLock), release(ShiftKey::ScrollLock)},
         bda::kScrollLock,
         0},
        {"insert tap", {press(ShiftKey::Insert), release(ShiftKey::Insert)}, bda::kInsert, 1},
        {"insert repeat",
         {press(ShiftKey::Insert), press(ShiftKey::Insert), release(ShiftKey::Insert)},
         bda::kInsert,
         1},
        {"insert twice",
         {press(ShiftKey::Insert), release(ShiftKey::Insert), press(ShiftKey::Insert),
          release(ShiftKey::Insert)},
         0,
         2},
        {"left shift held", {press(ShiftKey::LeftShift)}, bda::kLeftShift, 0},
        {"ctrl pressed and released", {press(ShiftKey::Ctrl), release(ShiftKey::Ctrl)}, 0, 0},
    };
    for (const auto& c : cases) {
        Machine m;
        m.keyboard().type(c.events);
        m.idle(std::chrono::seconds(1));
        EXPECT_EQ(shift_flags(m), c.flags) << c.name;
        EXPECT_EQ(call_int(m, 0x16, 0x0200).al(), c.flags) << c.name;
        int keys = 0;
        while (!call_int(m, 0x16, 0x0100).flag(Flag::Zero)) {
            EXPECT_EQ(read_key(m), 0x5200) << c.name;
            ++keys;
        }
        EXPECT_EQ(keys, c.keys_buffered) << c.name;
    }
}

TEST(KeyboardService, TestLeavesTheKeyAndReadRemovesIt) {
    Machine m;
    const Registers empty = call_int(m, 0x16, 0x01FF);
    EXPECT_TRUE(empty.flag(Flag::Zero));
    EXPECT_EQ(empty.ax, 0x01FF) << "AX unchanged when no key waits";
    m.keyboard().type(KeyEvent::stroke(0x4800));
    m.idle(std::chrono::milliseconds(100));
    const Registers test = call_int(m, 0x16, 0x0100);
    EXPECT_FALSE(test.flag(Flag::Zero));
    EXPECT_EQ(test.ax, 0x4800);
    EXPECT_EQ(read_key(m), 0x4800);
    EXPECT_TRUE(call_int(m, 0x16, 0x0100).flag(Flag::Zero));
}

TEST(KeyboardService, ReadWaitsWhileTimeAndTicksGoOn) {
    Machine m;
    const std::uint32_t ticks = m.memory().read32(FarPtr{0x40, 0x6C});
    m.keyboard().type(strokes_for_text("q"));
    EXPECT_EQ(read_key(m), 0x1071);
    m.keyboard().type(KeyEvent::stroke(0x011B));
    m.idle(std::chrono::seconds(1));
    EXPECT_GT(m.memory().read32(FarPtr{0x40, 0x6C}), ticks + 15);
    EXPECT_EQ(read_key(m), 0x011B);
}

TEST(KeyboardService, ReadWithNoInputLeftIsAClearErrorNotAHang) {
    Machine m;
    const std::string why = unending_wait_message([&] { read_key(m); });
    EXPECT_NE(why.find("waits for a key"), std::string::npos) << why;
    EXPECT_NE(why.find("virtual time"), std::string::npos) << why;
    EXPECT_EQ(m.nesting_depth(), 0);
}

TEST(KeyboardService, EndlessPollingWithNoInputStopsWithADiagnostic) {
    MachineProfile p = MachineProfile::at();
    p.headless_poll_limit = to_pit_clocks(std::chrono::seconds(2));
    Machine m(p);
    m.set_vector(0x66, m.add_host_routine([](Machine& mm, Registers& r) {
        for (;;) {
            Registers poll = r;
            poll.ax = 0x0100;
            mm.interrupt(0x16, poll);
            if (!poll.flag(Flag::Zero)) return;
        }
    }));
    const std::string why = unending_wait_message([&] { call_int(m, 0x66, 0x0000); });
    EXPECT_NE(why.find("polled the keyboard"), std::string::npos) << why;
    EXPECT_GE(m.now(), p.headless_poll_limit);
    // With a key on its way the same loop ends normally.
    m.keyboard().type_at(m.now() + to_pit_clocks(std::chrono::seconds(5)), strokes_for_text("k"));
    EXPECT_NO_THROW(call_int(m, 0x66, 0x0000));
}

TEST(KeyboardService, ReadInsideTheTimerHookCannotEverSucceed) {
    Machine m;
    m.keyboard().type(strokes_for_text("x"));
    m.set_vector(0x1C, m.add_host_routine([](Machine& mm, Registers& r) {
        Registers k = r;
        k.ax = 0;
        mm.interrupt(0x16, k);
    }));
    EXPECT_THROW(m.idle(std::chrono::seconds(1)), UnendingWait);
}

// The AT's controller: a read of port 60h takes the byte, and only then can the next one
// come. A keyboard hook that passes the interrupt on after its own read loses nothing; one that
// keeps the bytes, or never reads them, leaves a read of INT 16h that nothing can end, and the
// fault says so instead of waiting for ever.
TEST(KeyboardController, HooksThatReadPort60hOrNotAndWhatReachesTheBios) {
    struct Case {
        const char* name;
        bool reads;
        bool chains;
        const char* fault;  // null: both keys arrive
    };
    const Case cases[] = {
        {"reads and chains", true, true, nullptr},
        {"reads, never chains", true, false, "2 key events were read from port 60h"},
        {"never reads, never chains", false, false, "without reading port 60h"},
    };
    for (const auto& c : cases) {
        Machine m;
        const FarPtr bios = m.vector(0x09);
        std::vector<std::uint8_t> seen;
        m.set_vector(0x09, m.add_host_routine([&](Machine& mm, Registers& r) {
            if (c.reads) seen.push_back(mm.in8(0x60));
            if (c.chains) {
                mm.chain(bios, r);
            } else {
                mm.out8(0x20, 0x20);
            }
        }));
        m.keyboard().type(strokes_for_text("ab"));
        try {
            const std::uint16_t first = read_key(m), second = read_key(m);
            EXPECT_EQ(c.fault, nullptr) << c.name;
            EXPECT_EQ(first, 0x1E61) << c.name;
            EXPECT_EQ(second, 0x3062) << c.name;
        } catch (const UnendingWait& e) {
            ASSERT_NE(c.fault, nullptr) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos)
                << c.name << ": " << e.what();
        }
        if (c.reads) {
            EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x1E, 0x30})) << c.name;
        }
        EXPECT_LT(m.now(), to_pit_clocks(std::chrono::seconds(1))) << c.name;
    }
}

TEST(KeyboardController, ABufferEmptyAndFullAtOnceIsAFaultNotAHang) {
    Machine m;
    const SegmentView bda = m.segment(bda::kSegment);
    // Head = tail, and the buffer's end lies below them: every push finds it full.
    bda.set(bda::kKeyHead, std::uint16_t{0x20});
    bda.set(bda::kKeyTail, std::uint16_t{0x20});
    bda.set(bda::kKeyBufferFirst, std::uint16_t{0x20});
    bda.set(bda::kKeyBufferLast, std::uint16_t{0x10});
    m.keyboard().type(strokes_for_text("x"));
    const std::string why = unending_wait_message([&] { read_key(m); });
    EXPECT_NE(why.find("empty and full at once"), std::string::npos) << why;
}

TEST(KeyEvents, TextBecomesUsKeyboardStrokes) {
    const auto strokes = strokes_for_text("aZ1!\r\x1b\x01\x82");
    std::vector<std::uint16_t> codes;
    for (const auto& s : strokes)
        codes.push_back(s.code);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x1E61, 0x2C5A, 0x0231, 0x0221, 0x1C0D, 0x011B,
                                                 0x1E01, 0x0082}));
}

}  // namespace
}  // namespace tsrdesk::platform
