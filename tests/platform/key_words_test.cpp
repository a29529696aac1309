// The key table and its readers in the platform: every byte typed as text, and what the
// keyboard controller and the BIOS make of each key event, against the answers kept in golden/.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "support/golden.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

constexpr ShiftKey kShiftKeys[] = {ShiftKey::RightShift, ShiftKey::LeftShift,  ShiftKey::Ctrl,
                                   ShiftKey::Alt,        ShiftKey::ScrollLock, ShiftKey::NumLock,
                                   ShiftKey::CapsLock,   ShiftKey::Insert};
constexpr const char* kShiftKeyNames[] = {"RightShift", "LeftShift", "Ctrl",     "Alt",
                                          "ScrollLock", "NumLock",   "CapsLock", "Insert"};

std::string describe(const KeyEvent& e) {
    switch (e.kind) {
        case KeyEvent::Kind::Stroke:
            return "stroke " + hex(e.code, 4);
        case KeyEvent::Kind::Press:
            return std::string("press ") + kShiftKeyNames[static_cast<int>(e.key)];
        case KeyEvent::Kind::Release:
            return std::string("release ") + kShiftKeyNames[static_cast<int>(e.key)];
    }
    return "?";
}

// Types one event and says what port 60h then holds, the words the BIOS buffered (as INT 16h
// AH=11h and AH=00h give each) and the shift flags.
std::string through_the_bios(Machine& m, const KeyEvent& e) {
    m.keyboard().type(e);
    m.idle(std::chrono::milliseconds(100));
    std::string out = describe(e) + ": port 60h " + hex(m.in8(0x60), 2) + ", buffer";
    while (true) {
        const Registers peek = call_int(m, 0x16, 0x1100);
        if (peek.flag(Flag::Zero)) break;
        out += " " + hex(peek.ax, 4) + "/" + hex(call_int(m, 0x16, 0x0000).ax, 4);
    }
    return out + ", flags " + hex(m.segment(bda::kSegment).get(bda::kShiftFlags), 2);
}

TEST(KeyWords, EveryByteAndShiftKeyThroughTheKeyboardAndTheBios) {
    std::string text;
    Machine m;
    for (int byte = 0; byte < 256; ++byte) {
        const auto strokes = strokes_for_text(std::string(1, static_cast<char>(byte)));
        ASSERT_EQ(strokes.size(), 1u);
        text += "text " + hex(static_cast<unsigned>(byte), 2) + " " +
                through_the_bios(m, strokes.front()) + "\n";
    }
    for (const ShiftKey key : kShiftKeys) {
        text += through_the_bios(m, KeyEvent::press(key)) + "\n";
        text += through_the_bios(m, KeyEvent::release(key)) + "\n";
    }
    // Insert with Ctrl or Alt held buffers nothing.
    for (const ShiftKey held : {ShiftKey::Ctrl, ShiftKey::Alt}) {
        text += through_the_bios(m, KeyEvent::press(held)) + "\n";
        text += through_the_bios(m, KeyEvent::press(ShiftKey::Insert)) + "\n";
        text += through_the_bios(m, KeyEvent::release(ShiftKey::Insert)) + "\n";
        text += through_the_bios(m, KeyEvent::release(held)) + "\n";
    }
    support::expect_golden(text, TSRDESK_GOLDEN_DIR "/key_words.txt");
}

// A name found twice would hide the second key from every reader.
TEST(KeyTable, NamesAreUniqueAndCombinationsFindTheirWords) {
    for (std::size_t i = 0; i < kPcKeys.size(); ++i)
        for (std::size_t j = i + 1; j < kPcKeys.size(); ++j)
            EXPECT_NE(kPcKeys[i].name, kPcKeys[j].name);
    struct Case {
        const char* combination;
        std::uint16_t word;
    };
    const Case cases[] = {
        {"Esc", 0x011B},
        {"Shift-Tab", 0x0F00},
        {"Ctrl-A", 0x1E01},
        {"Alt-F1", 0x6800},
        {"Ctrl--", 0x0C1F},
        {"Shift-2", 0x0340},
        {"Alt-Pad-", 0x4A00},
        {"Ctrl-PgUp", 0x8400},
        {"Shift-Pad7", 0x4737},
        // No word: a shift key, Alt with a keypad digit, two prefixes, no name, no such key.
        {"Ctrl", 0},
        {"Alt-Pad7", 0},
        {"Ctrl-Shift-A", 0},
        {"Shift-", 0},
        {"", 0},
        {"Escape", 0},
        {"ctrl-a", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_word(c.combination), c.word) << c.combination;
}

}  // namespace
}  // namespace tsrdesk::platform
