// The note: typed, saved on Enter, Esc, quitting and pauses; read back; a bad file refused.
#include <gtest/gtest.h>

#include "desk_fixture.h"

namespace tsrdesk::shell {
namespace {

using support::Picture;
using support::shows;
using support::whole_rows;
using testing::DeskMachine;

// Rows 2 to 6 with the note's box, its line holding `text`.
Picture note_box(const std::string& text) {
    return {"", " ╔═══════════════════════════════════ Note ═══════════════════════════════════╗",
            " ║> " + text + std::string(74 - support::cells_in(text), ' ') + "║",
            " ╚════════════════════════════════════════════════════════════════════════════╝", ""};
}

TEST(DeskNote, SavedOnEnterAndEscAndShownAgain) {
    DeskMachine desk;
    desk.step("nhello world<Enter>");
    const auto reopened = desk.step("n");
    desk.step("<End>, again<Esc>");
    const auto third = desk.step("n");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(reopened), whole_rows(2, 5), note_box("hello world")));
    EXPECT_TRUE(shows(desk.shot(third), whole_rows(2, 5), note_box("hello world, again")));
    EXPECT_EQ(desk.file(desk.options.note_file), "hello world, again\n");
}

TEST(DeskNote, SavedWhileTypingPausesAndWhenTheDeskQuitsInside) {
    DeskMachine desk;
    std::string during;
    const auto paused = desk.step("nfirst words");
    desk.then(paused, [&] { during = desk.file(desk.options.note_file); });
    desk.step(" and more<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_EQ(during, "first words\n") << "saved within a second of the pause";
    EXPECT_EQ(desk.file(desk.options.note_file), "first words and more\n");
}

// The editors insert from the start, so Backspace takes the character back; Ins as the book's
// add key leaves that so.
TEST(DeskNote, BackspaceTakesBackWhatWasTypedAndTheBooksInsLeavesInsertOn) {
    DeskMachine desk;
    const auto listed = desk.step("a<Ins><Esc>");
    const auto taken_back = desk.step("<Esc>nxy<Backspace>");
    const auto typed = desk.step("z");
    desk.step("<Enter><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(listed), whole_rows(0), {testing::kMainScreen[0]})) << "Insert on";
    EXPECT_TRUE(shows(desk.shot(taken_back), whole_rows(2, 5), note_box("x"))) << "the y has gone";
    EXPECT_TRUE(shows(desk.shot(typed), whole_rows(2, 5), note_box("xz")));
    EXPECT_EQ(desk.file(desk.options.note_file), "xz\n");
}

TEST(DeskNote, KeepsCodePage437CharactersAsUtf8) {
    DeskMachine desk;
    { std::ofstream(desk.options.note_file) << "caf\u00e9\n"; }
    desk.step("n<End>!<Enter>");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_EQ(desk.file(desk.options.note_file), "caf\u00e9!\n");
}

TEST(DeskNote, AFileThatIsNoNoteIsRefusedAndLeftAsItIs) {
    DeskMachine desk;
    // The reason names the file; its "é" shows as the PC's character.
    desk.options.note_file = desk.dir / "caf\u00e9";
    { std::ofstream(desk.options.note_file) << "one\ntwo\n"; }
    const auto refused = desk.step("n");
    const auto back = desk.step("<Esc>");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_NE(desk.screen(refused).find("The note cannot be opened:"), std::string::npos);
    EXPECT_NE(
        desk.screen(refused).find(desk.options.note_file.string() + ":2: holds a second line"),
        std::string::npos);
    EXPECT_TRUE(shows(desk.shot(back), whole_rows(2, 13),
                      Picture(testing::kMainScreen.begin() + 2, testing::kMainScreen.begin() + 15)))
        << "back at the menu";
    EXPECT_EQ(desk.file(desk.options.note_file), "one\ntwo\n");
}

TEST(DeskNote, ANoteThatCannotBeSavedIsToldAndKeptForTheNextTry) {
    DeskMachine desk;
    std::ofstream(desk.dir / "plain") << "a file where a directory should be";
    desk.options.note_file = desk.dir / "plain" / "note";
    const auto refused = desk.step("nkeep me<Enter>");
    desk.step("<Esc>");
    const auto again = desk.step("n");
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_NE(desk.screen(refused).find("The note could not be saved:"), std::string::npos);
    EXPECT_TRUE(shows(desk.shot(again), whole_rows(2, 5), note_box("keep me")));
}

TEST(DeskNote, WritesNothingWhenFilesMustBeLeftAlone) {
    DeskMachine desk;
    desk.options.may_write_files = false;
    desk.step("nnot kept<Enter>");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_FALSE(std::filesystem::exists(desk.options.note_file));
}

}  // namespace
}  // namespace tsrdesk::shell
