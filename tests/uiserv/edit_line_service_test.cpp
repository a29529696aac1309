// EditLine through interrupt 60h: the FieldBlock in memory, frame and prompt, the far calls
// to the key routine and the deletion hook, the register contract, a nested call.
#include <gtest/gtest.h>

#include <deque>

#include "support/screen_region.h"
#include "support/text_page.h"
#include "uiserv/field_block.h"
#include "uiserv/line_editor.h"
#include "uiserv_fixture.h"

namespace tsrdesk::uiserv {
namespace {

using support::shows;
using support::whole_rows;
using testing::UiservMachine;
using namespace platform;
namespace fb = field_block;

constexpr std::uint16_t kBlock = 0x0040, kText = 0x0200, kTitle = 0x0400, kEndKeys = 0x0480,
                        kFrame = 0x04C0;

struct FieldSpec {
    FieldSpec(std::string text, std::uint16_t cursor = 0, std::uint8_t row = 10,
              std::uint8_t column = 5, std::uint8_t width = 20, std::uint8_t style = fb::kNoFrame,
              std::string title = "", std::string prompt = "",
              std::vector<std::uint16_t> end_keys = {0x000D, 0x001B})
        : text(std::move(text)),
          cursor(cursor),
          row(row),
          column(column),
          width(width),
          style(style),
          title(std::move(title)),
          prompt(std::move(prompt)),
          end_keys(std::move(end_keys)) {}
    std::string text;
    std::uint16_t cursor;
    std::uint8_t row, column, width;
    std::uint8_t style;
    std::string title, prompt;
    std::vector<std::uint16_t> end_keys;
    std::uint16_t max_length = 100;
};

// A field whose keys come from a queue, with a deletion hook that records what it is given.
struct EditorMachine : UiservMachine {
    std::deque<std::uint16_t> keys;
    std::vector<Registers> key_calls, hook_calls;
    std::vector<std::string> hook_strings;
    std::function<void(Machine&, Registers&)> on_key;  // runs before a key is handed out

    void set_field(const FieldSpec& f, std::uint16_t block = kBlock, std::uint16_t text = kText) {
        put(text, f.text + std::string(1, '\0'));
        put(kTitle, f.title + std::string(1, '\0') + f.prompt + std::string(1, '\0'));
        for (std::size_t i = 0; i <= f.end_keys.size(); ++i)
            machine.memory().write16(
                FarPtr{data_segment, static_cast<std::uint16_t>(kEndKeys + 2 * i)},
                i < f.end_keys.size() ? f.end_keys[i] : 0);
        put(kFrame, "++++-|");
        const SegmentView b = machine.record(FarPtr{data_segment, block});
        b.set(fb::textOffset, text);
        b.set(fb::textSegment, data_segment);
        b.set(fb::cursorIndex, f.cursor);
        b.set(fb::maxLength, f.max_length);
        b.set(fb::column, f.column);
        b.set(fb::row, f.row);
        b.set(fb::options, std::uint8_t{0});
        b.set(fb::initialKey, std::uint16_t{0});
        b.set(fb::frameTextsOffset, kTitle);
        b.set(fb::frameTextsSegment, data_segment);
        b.set(fb::endKeysOffset, kEndKeys);
        b.set(fb::endKeysSegment, data_segment);
        b.set(fb::keySourceOffset, key_source.offset);
        b.set(fb::keySourceSegment, key_source.segment);
        b.set(fb::width, f.width);
        b.set(fb::frameStyle, f.style);
        b.set(fb::customFrameOffset, kFrame);
        b.set(fb::customFrameSegment, data_segment);
        b.set(fb::deleteHookOffset, delete_hook.offset);
        b.set(fb::deleteHookSegment, delete_hook.segment);
    }

    Registers edit(std::uint16_t block = kBlock) {
        return call([&](Registers& r) {
            r.ax = 0x0100;
            r.si = block;
            r.es = 0x7777;
            r.di = 0x1234;
            r.bp = 0x5678;
        });
    }
    [[nodiscard]] std::string text(std::uint16_t at = kText) {
        return machine.memory().read_string(FarPtr{data_segment, at});
    }

    FarPtr key_source = machine.add_host_routine([this](Machine& m, Registers& r) {
        key_calls.push_back(r);
        if (on_key) on_key(m, r);
        if (keys.empty()) throw MachineFault("the test ran out of keys");
        r.ax = keys.front();
        keys.pop_front();
        r.es = 0x0BAD;  // allowed: the editor restores ES
        r.bx = r.cx = r.dx = 0xDEAD;
    });
    FarPtr delete_hook = machine.add_host_routine([this](Machine& m, Registers& r) {
        hook_calls.push_back(r);
        hook_strings.push_back(m.memory().read_string(FarPtr{data_segment, r.bx}));
        r.ax = r.bx = r.cx = r.dx = r.si = r.di = r.bp = 0;
        r.ds = r.es = 0;
    });
};

TEST(EditLine, ReturnsTheEndKeyAndKeepsItsRegisterContract) {
    EditorMachine e;
    e.set_field({"hello", 5});
    e.keys = {'!', 0x000D};
    const Registers r = e.edit();
    EXPECT_EQ(r.ax, 0x000D);
    EXPECT_EQ(e.text(), "hello!");
    EXPECT_EQ(r.si, kBlock);
    EXPECT_EQ(r.di, 0x1234);
    EXPECT_EQ(r.bp, 0x5678);
    EXPECT_EQ(r.ds, e.data_segment);
    EXPECT_EQ(r.es, 0x7777);
    ASSERT_EQ(e.key_calls.size(), 2u);
    EXPECT_EQ(e.key_calls[0].ds, e.data_segment);
    EXPECT_EQ(e.key_calls[0].si, kBlock);
    EXPECT_EQ(e.key_calls[0].es, 0x7777);
    EXPECT_TRUE(e.key_calls[0].flag(Flag::Interrupt));
    EXPECT_EQ(e.key_calls[1].es, 0x7777) << "ES restored after the key routine changed it";
    EXPECT_TRUE(shows(e.machine.screen(), whole_rows(9, 3), {"", "     hello!", ""}));
}

TEST(EditLine, DeletionHookGetsTheCharactersAsAString) {
    EditorMachine e;
    e.set_field({"foo bar", 7});
    e.keys = {0x007F, 0x000D};
    e.edit();
    EXPECT_EQ(e.text(), "foo ");
    ASSERT_EQ(e.hook_calls.size(), 1u);
    const Registers& h = e.hook_calls[0];
    EXPECT_EQ(h.bx, kText + 4);
    EXPECT_EQ(h.al(), 3);
    EXPECT_EQ(h.ah(), 0);
    EXPECT_EQ(h.ds, e.data_segment);
    EXPECT_EQ(h.si, kBlock);
    EXPECT_EQ(h.es, 0x7777);
    EXPECT_EQ(e.hook_strings[0], "bar");
}

TEST(EditLine, FrameTitleAndPrompt) {
    EditorMachine e;
    e.set_field({"", 0, 3, 4, 10, 1, "T", "Name: "});
    e.on_key = [&](Machine& m, Registers&) {
        if (e.key_calls.size() > 1) return;
        // While editing: a double frame, the prompt, and a 2-cell window 7 columns right.
        EXPECT_TRUE(shows(m.screen(), whole_rows(2, 5),
                          {"", "    ╔══ T ═══╗", "    ║Name:   ║", "    ╚════════╝", ""}));
        EXPECT_EQ(e.cursor(), Registers::word(4, 4 + 7));
    };
    e.keys = {'a', 'b', 'c', 0x001B};
    EXPECT_EQ(e.edit().ax, 0x001B);
    EXPECT_EQ(e.text(), "abc");
    EXPECT_TRUE(shows(e.machine.screen(), whole_rows(2, 5),
                      {"", "    ┌── T ───┐", "    │Name: c │", "    └────────┘", ""}))
        << "single-line after the call; the window scrolled with margin 0, the end position in "
           "view";
}

TEST(EditLine, NoFrameWhenTooNarrow) {
    EditorMachine e;
    e.set_field({"xy", 0, 2, 2, 2, 1, "Title", "P"});
    e.keys = {0x000D};
    e.edit();
    EXPECT_TRUE(shows(e.machine.screen(), whole_rows(0, 5), {"", "", "  xy", "", ""}));
}

TEST(EditLine, TypingFollowsTheBiosInsertBit) {
    EditorMachine e;
    e.set_field({"abc", 0});
    e.on_key = [&](Machine& m, Registers&) {
        if (e.keys.front() == 'Y') m.memory().write8(FarPtr{0, 0x417}, 0x80);  // Insert on
        if (e.keys.front() == 'X') m.memory().write8(FarPtr{0, 0x417}, 0x00);
    };
    e.keys = {'X', 'Y', 0x000D};
    e.edit();
    EXPECT_EQ(e.text(), "XYbc");
}

TEST(EditLine, ScrollingWindowOnTheScreen) {
    EditorMachine e;
    std::string long_text;
    for (int i = 0; i < 30; ++i)
        long_text.push_back(static_cast<char>('A' + i % 26));
    e.set_field({long_text, 30, 0, 0, 12});
    e.keys = {0x014B, 0x014B, 0x014B, 0x0147, 0x000D};
    std::vector<Screen> shots;
    e.on_key = [&](Machine& m, Registers&) { shots.push_back(m.screen()); };
    e.edit();
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_TRUE(shows(shots.front(), whole_rows(0, 2), {"TUVWXYZABCD", ""}));
    EXPECT_TRUE(shows(shots.back(), whole_rows(0, 2), {"ABCDEFGHIJKL", ""}))
        << "Home shows the text start";
}

// A field whose window ends in the screen's last cell, in an 80- and a 40-column mode: typing
// scrolls the window, and the screen does not scroll. The page after the call is the page
// before it but for the window's characters, which are those the same field shows on row 10.
TEST(EditLine, AWindowEndingInTheScreensLastCellDoesNotScrollTheScreen) {
    for (const std::uint8_t mode : {0x03, 0x01}) {
        int columns = 0;
        struct Run {
            std::vector<std::uint8_t> before, after;
        };
        const auto run = [&](std::uint8_t row) {
            EditorMachine e;
            columns = support::set_patterned_text_mode(e.machine, mode);
            e.set_field({"hello", 5, row, static_cast<std::uint8_t>(columns - 10), 10});
            e.keys = {' ', 'w', 'o', 'r', 'l', 'd', 0x000D};
            Run r;
            r.before = support::text_page(e.machine);
            e.edit();
            EXPECT_EQ(e.text(), "hello world");
            r.after = support::text_page(e.machine);
            return r;
        };
        const Run reference = run(10), last = run(24);
        std::string window_text;
        for (int column = columns - 10; column < columns; ++column)
            window_text.push_back(static_cast<char>(reference.after[(10 * columns + column) * 2u]));
        EXPECT_EQ(window_text, "llo world ") << "the window scrolled";
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < columns; ++column) {
                const auto at = static_cast<std::size_t>((row * columns + column) * 2);
                const bool window = row == 24 && column >= columns - 10;
                const std::size_t shown = (10 * columns + column) * 2u;
                ASSERT_EQ(last.after[at], window ? reference.after[shown] : last.before[at])
                    << "mode " << int(mode) << ", row " << row << ", column " << column;
                ASSERT_EQ(last.after[at + 1], last.before[at + 1])
                    << "attributes stay, mode " << int(mode) << ", row " << row << ", column "
                    << column;
            }
    }
}

TEST(EditLine, EmptyEndKeyListReturnsTheFirstKey) {
    EditorMachine e;
    e.set_field({"keep", 2, 10, 5, 20, fb::kNoFrame, "", "", {}});
    e.keys = {0x4B00};
    EXPECT_EQ(e.edit().ax, 0x4B00);
    EXPECT_EQ(e.text(), "keep");
    EXPECT_TRUE(shows(e.machine.screen(), whole_rows(9, 3), {"", "     keep", ""}));
}

TEST(EditLine, ANestedCallClearsTheOuterRun) {
    EditorMachine e;
    e.set_field({"ab", 1});
    e.set_field({"", 0, 20, 0, 10}, 0x0100, 0x0300);
    bool nested = false;
    e.on_key = [&](Machine& m, Registers& r) {
        if (nested || e.keys.front() != 0x0003) return;
        nested = true;
        e.keys.pop_front();
        e.keys.push_front(0x000D);  // ends the inner call at once
        Registers inner = r;
        inner.ax = 0x0100;
        inner.si = 0x0100;
        m.interrupt(0x60, inner);
        e.keys.push_front(0x0003);
    };
    // The run types 01h, then the nested call ends the run for the outer call: the 03h after
    // it is a control character outside a run and is ignored.
    e.keys = {KeyRunStart, 0x0000, 0x0001, 0x0003, KeyRunEnd, 0x000D};
    e.edit();
    EXPECT_EQ(e.text(),
              "a\x01"
              "b");
    EXPECT_EQ(e.machine.segment(e.psp).get(layout::editorFlags) & 0x01, 0);
}

}  // namespace
}  // namespace tsrdesk::uiserv
