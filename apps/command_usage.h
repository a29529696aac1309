// What each command of tsrdesk takes and does, in one table: `tsrdesk --help` prints every
// command's synopsis and summary from it, `tsrdesk COMMAND --help` one command's synopsis, its
// options each with what it does, and its notes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tsrdesk::app {

struct OptionUsage {
    std::string_view option;  // "--book FILE", or a word the command takes: "TEXT"
    std::string_view what;    // one paragraph, wrapped as it is printed
};

struct CommandUsage {
    std::string_view name;  // "" for the desk, which no command word starts
    // From "tsrdesk" on, broken by hand: each line after the first starts as far in as it
    // stands under "usage: ".
    std::string_view synopsis;
    // A paragraph for the whole usage, beside or under the synopsis.
    std::string_view summary;
    // The command's own help: a paragraph before its options (the summary when empty), its
    // options, and paragraphs after them (separated by "\n").
    std::string_view description;
    std::span<const OptionUsage> options;
    std::string_view notes;
};

// The desk first, then every command, in the order the whole usage shows them.
std::span<const CommandUsage> command_usages();
// Nothing for a name that is no command.
const CommandUsage* find_command_usage(std::string_view name);

// `tsrdesk --help` without the lists of keys: every synopsis and summary, the desk's options,
// and what holds for every command.
std::string whole_usage();
// `tsrdesk COMMAND --help`.
std::string command_help(const CommandUsage& command);

}  // namespace tsrdesk::app
