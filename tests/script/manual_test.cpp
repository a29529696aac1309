// The manual page and `tsrdesk --help` name the same commands, options and keys.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "apps/cli.h"

namespace tsrdesk::app {
namespace {

std::string help_text() {
    std::ostringstream out, err;
    EXPECT_EQ(run_command_line({"--help"}, out, err), 0);
    return out.str();
}

// The page as a reader sees its words: roff's escaped minus signs as plain ones.
std::string manual_text() {
    std::ifstream in(TSRDESK_MANUAL);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// Every word that follows `prefix` in `text`: "--book" for "--", "run" for "tsrdesk ".
std::set<std::string> words_after(const std::string& text, std::string_view prefix) {
    std::set<std::string> found;
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + 1)) {
        std::size_t end = at + prefix.size();
        while (end < text.size() && word_char(text[end]))
            ++end;
        if (end > at + prefix.size() &&
            std::islower(static_cast<unsigned char>(text[at + prefix.size()])))
            found.insert(text.substr(at, end - at));
    }
    return found;
}

TEST(Manual, NamesTheOptionsCommandsAndKeysOfHelp) {
    const std::string help = help_text();
    const std::string page = manual_text();
    ASSERT_FALSE(page.empty()) << "cannot read " << TSRDESK_MANUAL;

    EXPECT_EQ(words_after(help, "--"), words_after(page, "--"))
        << "the options of --help and of the manual differ";

    std::set<std::string> page_commands;
    for (const auto& w : words_after(page, ".B tsrdesk "))
        page_commands.insert(w.substr(3));  // without ".B "
    EXPECT_EQ(words_after(help, "tsrdesk "), page_commands)
        << "the commands of --help and of the manual differ";
    EXPECT_GE(page_commands.size(), 7u);

    // Each key --help names (a combination with Ctrl, Alt or Shift, or an F-key) is in the page.
    for (const std::string_view modifier : {"Ctrl+", "Alt+", "Shift+"})
        for (const auto& key : words_after(help, modifier))
            EXPECT_NE(page.find(key), std::string::npos) << key << " is in --help, not the manual";
    for (const char* key : {"F1", "F2", "F10", "F12"}) {
        ASSERT_NE(help.find(key), std::string::npos) << key;
        EXPECT_NE(page.find(key), std::string::npos) << key << " is in --help, not the manual";
    }
}

}  // namespace
}  // namespace tsrdesk::app
