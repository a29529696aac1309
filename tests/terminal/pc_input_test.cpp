// The PC input of every terminal key with every modifier combination, checked against the
// answers kept in golden/.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/golden.h"
#include "terminal/term_key.h"

namespace tsrdesk::terminal {
namespace {

constexpr const char* kNamedKeys[] = {
    "Escape",   "Enter", "Tab",  "Backspace", "Insert", "Delete", "Home", "End", "PageUp",
    "PageDown", "Up",    "Down", "Left",      "Right",  "F1",     "F2",   "F3",  "F4",
    "F5",       "F6",    "F7",   "F8",        "F9",     "F10",    "F11",  "F12"};
static_assert(std::size(kNamedKeys) == static_cast<std::size_t>(NamedKey::F12) + 1);

// A tab-separated line: the key, then its input alone, with Shift, Ctrl, Shift-Ctrl, Alt,
// Shift-Alt, Ctrl-Alt and all three ("-": no PC input).
std::string with_every_modifier(const std::string& label, TermKey key) {
    std::string line = label;
    for (int bits = 0; bits < 8; ++bits) {
        key.mods = Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
        const auto input = to_pc_input(key);
        line += "\t" + (input ? describe(*input) : std::string("-"));
    }
    return line + "\n";
}

std::string code_point(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

TEST(PcInput, EveryTerminalKeyWithEveryModifier) {
    std::string text = "key\tplain\tshift\tctrl\tshift-ctrl\talt\tshift-alt\tctrl-alt\tall\n";
    for (std::size_t k = 0; k < std::size(kNamedKeys); ++k)
        text += with_every_modifier(kNamedKeys[k], TermKey::of(static_cast<NamedKey>(k)));
    std::u32string chars;
    for (char32_t c = 0; c < 0x100; ++c)
        chars.push_back(c);
    chars += U"\u0101\u00A0\u2014\u2018\u201C\u20AC\u2500\u263A\U0001F600";
    for (const char32_t c : chars)
        text += with_every_modifier("char " + code_point(c), TermKey::character(c));
    for (const char c : std::string_view("0123456789./*-+=,x"))
        text += with_every_modifier(
            std::string("keypad ") + c,
            TermKey{TermKey::Kind::Keypad, NamedKey::Escape, static_cast<char32_t>(c), {}, {}});
    for (int lock = 0; lock < 8; ++lock)
        text += with_every_modifier("lock " + std::to_string(lock),
                                    TermKey{TermKey::Kind::Lock,
                                            NamedKey::Escape,
                                            0,
                                            static_cast<platform::ShiftKey>(lock),
                                            {}});
    text += with_every_modifier("print screen",
                                TermKey{TermKey::Kind::PrintScreen, NamedKey::Escape, 0, {}, {}});
    support::expect_golden(text, TSRDESK_GOLDEN_DIR "/pc_input.txt");
}

}  // namespace
}  // namespace tsrdesk::terminal
