// Parses the command line and starts what it asks for.
#include "apps/cli.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "apps/book_commands.h"
#include "apps/boot_screen.h"
#include "apps/calendar_commands.h"
#include "apps/command_options.h"
#include "apps/command_usage.h"
#include "apps/desk_options.h"
#include "apps/dos_command.h"
#include "apps/live_desk.h"
#include "apps/script/script_runner.h"
#include "apps/shot_command.h"
#include "apps/watch/watch_command.h"
#include "platform/machine_fault.h"
#include "platform/text_format.h"
#include "terminal/key_bindings.h"
#include "terminal/live_terminal.h"

namespace tsrdesk::app {

namespace {

// The desk's own keys, which --help adds to the front end's key list.
constexpr const char* kDeskKeys =
    "Keys of the desk's screens:\n"
    "  F10, Ctrl-C             quit, wherever you are (asks first; y or Enter ends the desk)\n"
    "  Esc                     back one step; at the main menu, quit (asks first); in an\n"
    "                          alarm popup, stop its sound, then close it\n"
    "  F1                      help for the place you are in\n"
    "  Enter, first letter     open the item under the bar, or the one the letter starts\n"
    "  Up, Down, PgUp, PgDn    move; Home and End in lists\n"
    "  Ins or A, Enter or C, Del or D\n"
    "                          add, change, delete an appointment (in the book)\n"
    "  F or /                  in the book: find the appointments whose text holds what you\n"
    "                          type; Esc shows them all again\n"
    "  Tab, Right, V           at the main menu: the month view, with week numbers and the\n"
    "                          chosen day's appointments\n"
    "  Arrows, PgUp, PgDn      in the month view: a day, a week, a month; Ctrl+PgUp and\n"
    "                          Ctrl+PgDn a year; Home today; Ins or A adds on the chosen day\n"
    "  Enter, Tab, Shift+Tab   next and previous field of the appointment form; F2 saves\n"
    "  Space, Left, Right      change the repeat rule (or o d e w m y)\n"
    "  N, A, R                 in Transfer: send the note, send an appointment, receive\n"
    "\n";

// 1 TiB: more than any host this runs on has.
constexpr std::size_t kMostLuaMemoryMiB = std::size_t{1} << 20;

// A whole number from 0 up to `most`, the whole text and nothing else.
std::optional<std::uint64_t> parse_count(const std::string& text, std::uint64_t most) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > most)
        return std::nullopt;
    return value;
}

std::optional<std::size_t> parse_memory_mib(const std::string& text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > kMostLuaMemoryMiB) return std::nullopt;
    return value;
}

// The reason and a pointer to --help: the whole usage would scroll the reason away.
int usage_error(std::ostream& err, const std::string& what) {
    err << "tsrdesk: " << what << "\n" << kHelpPointer;
    return 2;
}

int run(const std::vector<std::string>& args, std::ostream& err) {
    script::ScriptOptions options;
    CommandLine line;
    try {
        // The words after the script are its own, options or not.
        line = parse_options(
            args, OptionSpec{{"memory", "time-limit", "instruction-limit"}, {"trace"}, {}, true});
    } catch (const CommandRefusal& r) {
        return usage_error(err, r.message);
    }
    options.trace = line.has("trace");
    if (const auto memory = line.options.find("memory"); memory != line.options.end()) {
        const auto mib = parse_memory_mib(memory->second);
        if (!mib)
            return usage_error(err, "--memory takes the MiB the script's Lua may use, 1 to " +
                                        std::to_string(kMostLuaMemoryMiB) + ", not \"" +
                                        memory->second + "\"");
        options.lua_memory_mib = *mib;
    }
    // Ten years of virtual time, and as many instructions as a 64-bit count holds.
    constexpr std::uint64_t kMostSeconds = 10ull * 366 * 24 * 3600;
    if (const auto t = line.options.find("time-limit"); t != line.options.end()) {
        const auto seconds = parse_count(t->second, kMostSeconds);
        if (!seconds)
            return usage_error(err,
                               "--time-limit takes the virtual seconds one run of machine "
                               "code may last, 0 (no limit) to " +
                                   std::to_string(kMostSeconds) + ", not \"" + t->second + "\"");
        options.code_time_limit_ms = static_cast<std::int64_t>(*seconds) * 1000;
    }
    if (const auto n = line.options.find("instruction-limit"); n != line.options.end()) {
        const auto count = parse_count(n->second, std::numeric_limits<std::uint64_t>::max());
        if (!count)
            return usage_error(err,
                               "--instruction-limit takes the instructions one run of "
                               "machine code may execute (0 for no limit), not \"" +
                                   n->second + "\"");
        options.code_instruction_limit = *count;
    }
    if (line.words.empty()) return usage_error(err, "run needs a script file");
    const std::vector<std::string> script_args(line.words.begin() + 1, line.words.end());
    return script::run_script(line.words[0], script_args, options, err);
}

int run_desk(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    DeskOptions options;
    try {
        options = parse_desk_options(args);
        desk_clock_start(options);
    } catch (const std::invalid_argument& e) {
        return usage_error(err, e.what());
    }
    if (!terminal::LiveTerminal::available()) return print_screen(run_headless_demo(options), out);
    return run_live_desk(options);
}

// What was printed is the command's result (`list`, `export`, the screen): when it could not
// all be written (a full disk, a closed output), the command failed, whatever it returned.
int with_output_checked(int status, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return status;
    err << "tsrdesk: cannot write to the standard output (a full disk or a closed output?); "
           "what was printed is incomplete\n";
    return status == 0 ? 1 : status;
}

// The first argument that holds a NUL byte, shown with it as \0. No process's command line can
// hold one, but a caller of run_command_line can, and a path or a name would be cut short there.
std::optional<std::string> argument_with_nul(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].find('\0') == std::string::npos) continue;
        return "argument " + std::to_string(i + 1) + " (\"" + platform::with_nuls_shown(args[i]) +
               "\") holds a NUL byte; a path or a name cannot hold one";
    }
    return std::nullopt;
}

bool asks_help(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// The whole usage and the keys of the desk and its front end.
std::string whole_help() {
    return whole_usage() + "\n" + kDeskKeys + std::string(terminal::key_bindings_help());
}

// A word after --help (or --version) is refused, as any word a command does not take.
int word_after(std::ostream& err, const std::string& flag, const std::string& word) {
    return usage_error(
        err, flag + " takes no argument, but \"" + word + "\" follows it; give " + flag + " alone");
}

// `tsrdesk help [COMMAND]`.
int help(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() > 2) return word_after(err, "help " + args[1], args[2]);
    if (args.size() == 1) {
        out << whole_help();
        return 0;
    }
    const CommandUsage* command = find_command_usage(args[1]);
    if (!command) {
        std::string names;
        for (const CommandUsage& c : command_usages())
            if (!c.name.empty()) names += (names.empty() ? "" : ", ") + std::string(c.name);
        return usage_error(err,
                           "help: there is no command " + args[1] + "; the commands are " + names);
    }
    out << command_help(*command);
    return 0;
}

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (const auto why = argument_with_nul(args)) return usage_error(err, *why);
        if (args.empty() || is_desk_option(args[0])) return run_desk(args, out, err);
        const bool version = args[0] == "--version";
        if ((asks_help(args[0]) || version) && args.size() > 1)
            return word_after(err, args[0], args[1]);
        if (asks_help(args[0])) {
            out << whole_help();
            return 0;
        }
        if (version) {
            out << "tsrdesk " << TSRDESK_VERSION << '\n';
            return 0;
        }
        const CommandUsage* command = find_command_usage(args[0]);
        // A word with a dash is an option the desk does not take, not a misspelt command.
        if (!command)
            return usage_error(
                err, (args[0].starts_with('-') ? "unknown option " : "unknown command ") + args[0]);
        if (args.size() > 1 && asks_help(args[1])) {
            if (args.size() > 2) return word_after(err, args[0] + " " + args[1], args[2]);
            out << command_help(*command);
            return 0;
        }
        if (args[0] == "help") return help(args, out, err);
        if (args[0] == "run") return run(args, err);
        if (args[0] == "shot") return run_shot_command(args, out, err);
        if (args[0] == "dos") return run_dos_command(args, out, err);
        if (is_book_command(args[0])) return run_book_command(args, out, err);
        if (is_calendar_command(args[0])) return run_calendar_command(args, out, err);
        if (args[0] == "watch") return run_watch_command(args, out, err);
        throw std::logic_error("the command " + args[0] + " has a usage but nothing runs it");
    } catch (const std::exception& e) {
        err << "tsrdesk: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return with_output_checked(dispatch(args, out, err), out, err);
}

}  // namespace tsrdesk::app
