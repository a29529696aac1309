// Options in the two forms people type, "--name value" and "--name=value".
#include "apps/command_options.h"

#include "desk/book/book_path.h"

namespace tsrdesk::app {

CommandLine parse_options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                          const std::set<std::string>& flags) {
    CommandLine parsed;
    const std::string& command = args[0];
    bool options_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || arg.rfind("--", 0) != 0) {
            parsed.words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
        const bool is_flag = flags.count(name) > 0;
        if (!is_flag && !valued.count(name))
            throw CommandRefusal{"unknown option --" + name + " for " + command, true};
        if (parsed.has(name)) throw CommandRefusal{"--" + name + " is given twice", true};
        if (is_flag) {
            if (equals != std::string::npos)
                throw CommandRefusal{"--" + name + " takes no value", true};
            parsed.options[name] = "";
        } else if (equals != std::string::npos) {
            parsed.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.options[name] = args[++i];
        } else {
            throw CommandRefusal{"--" + name + " needs a value", true};
        }
    }
    return parsed;
}

std::filesystem::path book_path(const CommandLine& line) {
    if (const auto given = line.options.find("book"); given != line.options.end()) {
        if (given->second.empty()) throw CommandRefusal{"--book needs a file name", true};
        return given->second;
    }
    return book::default_book_path();
}

}  // namespace tsrdesk::app
