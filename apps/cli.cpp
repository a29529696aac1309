// Parses the command line and starts what it asks for.
#include "apps/cli.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>

#include "apps/book_commands.h"
#include "apps/boot_screen.h"
#include "apps/calendar_commands.h"
#include "apps/command_options.h"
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

constexpr const char* kUsage =
    "usage: tsrdesk [--date YYYY-MM-DD] [--time HH:MM[:SS]] [--book FILE]\n"
    "               [--quiet] [--wav FILE] [--cable [PATH]]\n"
    "                                  the desk; without a terminal, its main screen as text\n"
    "       tsrdesk run [--trace] [--memory MIB] [--time-limit SECONDS]\n"
    "                   [--instruction-limit N] SCRIPT.lua [ARG...]\n"
    "                                  run a Lua script against simulated machines; its Lua\n"
    "                                  may use MIB MiB of memory (default 1024); one run of\n"
    "                                  machine code may last SECONDS of virtual time (default\n"
    "                                  3600, 0 for no limit) and N instructions (no limit)\n"
    "       tsrdesk shot [--scale N] [--font FILE] [--date YYYY-MM-DD] [--time HH:MM[:SS]]\n"
    "                    [--book FILE] OUT.png\n"
    "                                  write the screen of `tsrdesk` as a PNG (scale 1-4)\n"
    "       tsrdesk dos [--drive DIR] [--xt] [--no-services] [--keys KEYS] [--limit SECONDS]\n"
    "                   [--env NAME=VALUE]... [--date YYYY-MM-DD] [--time HH:MM[:SS]]\n"
    "                   [--screen] [--trace] PROG [ARG...] [';' PROG [ARG...]]...\n"
    "                                  run DOS programs from DIR (drive C:) with the three\n"
    "                                  services resident; `tsrdesk dos --help` tells more\n"
    "       tsrdesk add --date YYYY-MM-DD --time HH:MM [--repeat RULE] [--book FILE] TEXT\n"
    "                                  add an appointment to the book; RULE is once (the\n"
    "                                  default), daily, except-fri-sat, weekly, monthly or\n"
    "                                  yearly; TEXT holds at most 36 characters\n"
    "       tsrdesk list [--book FILE]  print the book, one appointment a line, each at the\n"
    "                                  date it comes next, in that order\n"
    "       tsrdesk next [--book FILE]  print the next appointment and the time left until it\n"
    "       tsrdesk search [--book FILE] TEXT\n"
    "                                  print the appointments whose text holds TEXT, capitals\n"
    "                                  and small letters alike, as list prints them\n"
    "       tsrdesk import FILE.ics [--skip] [--book FILE]\n"
    "                                  add the events of an iCalendar file (- reads the\n"
    "                                  standard input) to the book; with --skip, those the\n"
    "                                  book cannot hold are left out\n"
    "       tsrdesk export [FILE.ics] [--book FILE]\n"
    "                                  write the book as iCalendar (to standard output)\n"
    "       tsrdesk watch [--book FILE] [--command CMD]\n"
    "                                  ring the book's alarms without the desk, headless,\n"
    "                                  through notify-send (the desktop's notifications),\n"
    "                                  else the terminal's bell and a line; CMD is run by\n"
    "                                  /bin/sh instead, with the alarm's text as $1; ends on\n"
    "                                  SIGINT or SIGTERM. A desk and watches on one book ring\n"
    "                                  each alarm once\n"
    "       tsrdesk --help | --version\n"
    "Every option may be written --name VALUE or --name=VALUE; an unknown option, one given\n"
    "twice, or a word after --help or --version is a usage error (exit status 2).\n"
    "The book is $XDG_DATA_HOME/tsrdesk/appointments (~/.local/share/tsrdesk/appointments\n"
    "when XDG_DATA_HOME is not set), or the FILE that --book names: list, next, search and\n"
    "export want it there; add and import make the file, never its folder.\n"
    "--cable joins the desk's printer port to another desk's over a Unix-domain socket at\n"
    "PATH (with a slash) or at $XDG_RUNTIME_DIR/PATH (default tsrdesk-cable), made owner-only\n"
    "by the first desk, which listens; the second connects. Transfer in the menu then sends\n"
    "the note or an appointment, or receives.\n";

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

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (const auto why = argument_with_nul(args)) return usage_error(err, *why);
        if (args.empty() || is_desk_option(args[0])) return run_desk(args, out, err);
        const bool help = args[0] == "--help" || args[0] == "-h";
        if ((help || args[0] == "--version") && args.size() > 1)
            return usage_error(err, args[0] + " takes no argument, but \"" + args[1] +
                                        "\" follows it; give " + args[0] + " alone");
        if (help) {
            out << kUsage << '\n' << kDeskKeys << terminal::key_bindings_help();
            return 0;
        }
        if (args[0] == "--version") {
            out << "tsrdesk " << TSRDESK_VERSION << '\n';
            return 0;
        }
        if (args[0] == "run") return run(args, err);
        if (args[0] == "shot") return run_shot_command(args, out, err);
        if (args[0] == "dos") return run_dos_command(args, out, err);
        if (is_book_command(args[0])) return run_book_command(args, out, err);
        if (is_calendar_command(args[0])) return run_calendar_command(args, out, err);
        if (args[0] == "watch") return run_watch_command(args, out, err);
        // A word with a dash is an option the desk does not take, not a misspelt command.
        return usage_error(
            err, (args[0].starts_with('-') ? "unknown option " : "unknown command ") + args[0]);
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
