// Key strings: plain characters, named keys, literal "<", errors.
#include <gtest/gtest.h>

#include "apps/script/key_names.h"

#include <cstdio>

#include "support/golden.h"

namespace tsrdesk::script {
namespace {

using platform::KeyEvent;
using platform::ShiftKey;

std::vector<std::uint16_t> codes(const std::string& text) {
    std::vector<std::uint16_t> out;
    for (const auto& e : parse_keys(text))
        out.push_back(e.kind == KeyEvent::Kind::Stroke ? e.code : 0xFFFF);
    return out;
}

TEST(KeyNames, NamedAndPlainKeys) {
    struct Case {
        std::string text;
        std::vector<std::uint16_t> codes;
    };
    const Case cases[] = {
        {"ab", {0x1E61, 0x3062}},
        {"<Esc><Enter><Tab><Backspace><Ctrl-Backspace>", {0x011B, 0x1C0D, 0x0F09, 0x0E08, 0x0E7F}},
        {"<Up><Down><Left><Right><Home><End><PgUp><PgDn><Del>",
         {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x4900, 0x5100, 0x5300}},
        {"<Ctrl-Left><Ctrl-Right><Ctrl-Home><Ctrl-End>", {0x7300, 0x7400, 0x7700, 0x7500}},
        {"<F1><F10>", {0x3B00, 0x4400}},
        {"<Ctrl-A><Ctrl-Z>", {0x1E01, 0x2C1A}},
        {"x<<y", {0x2D78, 0x333C, 0x1579}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(c.text), c.codes) << c.text;
}

TEST(KeyNames, TogglesAndShiftAreEvents) {
    const auto ins = parse_keys("<Ins>");
    ASSERT_EQ(ins.size(), 2u);
    EXPECT_EQ(ins[0].kind, KeyEvent::Kind::Press);
    EXPECT_EQ(ins[0].key, ShiftKey::Insert);
    EXPECT_EQ(ins[1].kind, KeyEvent::Kind::Release);
    const auto shift = parse_keys("<LShift-Down><LShift-Up><CapsLock><NumLock><ScrollLock>");
    ASSERT_EQ(shift.size(), 8u);
    EXPECT_EQ(shift[0].kind, KeyEvent::Kind::Press);
    EXPECT_EQ(shift[0].key, ShiftKey::LeftShift);
    EXPECT_EQ(shift[1].kind, KeyEvent::Kind::Release);
    EXPECT_EQ(shift[2].key, ShiftKey::CapsLock);
}

TEST(KeyNames, UnknownOrUnclosedNamesAreErrors) {
    EXPECT_THROW(parse_keys("<Escape>"), std::invalid_argument);
    EXPECT_THROW(parse_keys("<Ctrl-1>"), std::invalid_argument);
    EXPECT_THROW(parse_keys("abc<Esc"), std::invalid_argument);
}

// Every name a script may write, and many it may not, against the answers kept in golden/.
TEST(KeyNames, EveryNameAndItsNeighboursKeepTheirKeys) {
    std::vector<std::string> bases = {
        "Esc",  "Enter",   "Tab",      "Backspace",  "Space",  "Up",     "Down",
        "Left", "Right",   "Home",     "End",        "PgUp",   "PgDn",   "Ins",
        "Del",  "NumLock", "CapsLock", "ScrollLock", "LShift", "RShift", "Shift",
        "Ctrl", "Alt",     "Escape",   "Insert",     "Delete", "PageUp", "PageDown",
        "esc",  "a",       "@",        "[",          "",       "AA"};
    for (int n = 1; n <= 12; ++n)
        bases.push_back("F" + std::to_string(n));
    for (char c = 'A'; c <= 'Z'; ++c)
        bases.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c)
        bases.emplace_back(1, c);
    std::vector<std::string> names;
    for (const char* prefix : {"", "Shift-", "Ctrl-", "Alt-", "LShift-", "Ctrl-Shift-"})
        for (const auto& base : bases)
            names.push_back(prefix + base);
    for (const char* more : {"LShift-Down", "LShift-Up", "RShift-Down", "Ctrl-Down", "Ctrl-Up"})
        names.emplace_back(more);
    std::string text;
    for (const auto& name : names) {
        text += "<" + name + ">\t";
        try {
            for (const auto& e : parse_keys("<" + name + ">")) {
                char word[32];
                const int key = static_cast<int>(e.key);
                switch (e.kind) {
                    case KeyEvent::Kind::Stroke:
                        std::snprintf(word, sizeof word, " stroke %04X", e.code);
                        break;
                    case KeyEvent::Kind::Press:
                        std::snprintf(word, sizeof word, " press %d", key);
                        break;
                    case KeyEvent::Kind::Release:
                        std::snprintf(word, sizeof word, " release %d", key);
                        break;
                }
                text += word;
            }
        } catch (const std::invalid_argument&) {
            text += " unknown";
        }
        text += "\n";
    }
    support::expect_golden(text, TSRDESK_GOLDEN_DIR "/key_names.txt");
}

}  // namespace
}  // namespace tsrdesk::script
