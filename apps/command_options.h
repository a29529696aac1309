// The options and words of a command such as `tsrdesk add` or `tsrdesk import`.
#pragma once

#include <filesystem>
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

// `args[0]` is the command. "--name value" or "--name=value" for the names in `valued`,
// "--name" alone for those in `flags`; "--" ends the options. Throws CommandRefusal for an
// unknown option, one given twice, a value missing or a value given to a flag.
CommandLine parse_options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                          const std::set<std::string>& flags = {});

// The book that --book names, or the default one.
std::filesystem::path book_path(const CommandLine& line);

}  // namespace tsrdesk::app
