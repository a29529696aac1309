// The options and words of a command such as `tsrdesk add` or `tsrdesk import`.
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tsrdesk::app {

// A refusal of what the person typed: exit status 2.
struct CommandRefusal {
    std::string message;
    bool show_usage;
};

struct CommandLine {
    std::map<std::string, std::string> options;  // a flag maps to an empty value
    std::vector<std::string> words;

    [[nodiscard]] bool has(const std::string& name) const { return options.count(name) > 0; }
};

// The options a command takes, by name without the leading "--".
struct OptionSpec {
    std::set<std::string> valued;  // "--name value" or "--name=value"
    std::set<std::string> flags;   // "--name" alone
    // "--name" alone, "--name=value", or "--name value" when the next word is no option.
    std::set<std::string> optional_value;
    // The first word ends the options: the words after it are passed on as they are (the
    // arguments of a script).
    bool first_word_ends_options = false;
};

// `args[0]` is the command, named in messages. "--" ends the options. Throws CommandRefusal
// for an unknown option, one given twice, a value missing or a value given to a flag.
CommandLine parse_options(const std::vector<std::string>& args, const OptionSpec& spec);

CommandLine parse_options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                          const std::set<std::string>& flags = {});

// Whether `arg` is "--name" or "--name=..." for a `name` of `spec`.
bool names_option(const std::string& arg, const OptionSpec& spec);

// The one line that follows a usage error's reason, pointing to the whole usage.
inline constexpr const char* kHelpPointer =
    "Run \"tsrdesk --help\" to see every command and its options.\n";

// Prints "tsrdesk: COMMAND: reason" and, for a usage error, kHelpPointer; returns 2.
int report_refusal(const std::string& command, const CommandRefusal& refusal, std::ostream& err);

}  // namespace tsrdesk::app
