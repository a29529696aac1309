// Options in the two forms people type, "--name value" and "--name=value".
#include "apps/command_options.h"

#include <ostream>

namespace tsrdesk::app {

namespace {

bool is_option(const std::string& arg) {
    return arg.size() > 2 && arg.rfind("--", 0) == 0;
}

std::string name_of(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    return arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
}

}  // namespace

bool names_option(const std::string& arg, const OptionSpec& spec) {
    if (!is_option(arg)) return false;
    const std::string name = name_of(arg);
    return spec.valued.count(name) > 0 || spec.flags.count(name) > 0 ||
           spec.optional_value.count(name) > 0;
}

CommandLine parse_options(const std::vector<std::string>& args, const OptionSpec& spec) {
    CommandLine parsed;
    const std::string& command = args[0];
    bool options_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--" && !options_end) {
            options_end = true;
            continue;
        }
        if (options_end || !is_option(arg)) {
            parsed.words.push_back(arg);
            if (spec.first_word_ends_options) options_end = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = name_of(arg);
        const bool is_flag = spec.flags.count(name) > 0;
        const bool is_optional = spec.optional_value.count(name) > 0;
        if (!is_flag && !is_optional && !spec.valued.count(name))
            throw CommandRefusal{"unknown option --" + name + " for " + command, true};
        if (parsed.has(name))
            throw CommandRefusal{"--" + name + " is given twice; give each option once", true};
        if (is_flag) {
            if (equals != std::string::npos)
                throw CommandRefusal{"--" + name + " takes no value", true};
            parsed.options[name] = "";
        } else if (equals != std::string::npos) {
            parsed.options[name] = arg.substr(equals + 1);
        } else if (is_optional) {
            const bool has_value = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
            parsed.options[name] = has_value ? args[++i] : "";
        } else if (i + 1 < args.size()) {
            parsed.options[name] = args[++i];
        } else {
            throw CommandRefusal{"--" + name + " needs a value", true};
        }
    }
    return parsed;
}

CommandLine parse_options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                          const std::set<std::string>& flags) {
    return parse_options(args, OptionSpec{valued, flags, {}, false});
}

int report_refusal(const std::string& command, const CommandRefusal& refusal, std::ostream& err) {
    err << "tsrdesk: " << command << ": " << refusal.message << '\n';
    if (refusal.show_usage) err << kHelpPointer;
    return 2;
}

}  // namespace tsrdesk::app
