// Parses the command line and starts what it asks for.
#include "apps/cli.h"

#include <ostream>

#include "apps/book_commands.h"
#include "apps/boot_screen.h"
#include "apps/calendar_commands.h"
#include "apps/desk_options.h"
#include "apps/live_desk.h"
#include "apps/script/script_runner.h"
#include "apps/shot_command.h"
#include "platform/machine_fault.h"
#include "terminal/key_bindings.h"
#include "terminal/live_terminal.h"

namespace tsrdesk::app {

namespace {

constexpr const char* kUsage =
    "usage: tsrdesk [--date YYYY-MM-DD] [--time HH:MM[:SS]] [--book FILE]\n"
    "               [--quiet] [--wav FILE] [--cable [PATH]]\n"
    "                                  the desk; without a terminal, its main screen as text\n"
    "       tsrdesk run [--trace] SCRIPT.lua [ARG...]\n"
    "                                  run a Lua script against simulated machines\n"
    "       tsrdesk shot [--scale N] [--font FILE] [--date YYYY-MM-DD] [--time HH:MM[:SS]]\n"
    "                    [--book FILE] OUT.png\n"
    "                                  write the screen of `tsrdesk` as a PNG (scale 1-4)\n"
    "       tsrdesk add --date YYYY-MM-DD --time HH:MM [--repeat RULE] [--book FILE] TEXT\n"
    "                                  add an appointment to the book; RULE is once (the\n"
    "                                  default), daily, except-fri-sat, weekly, monthly or\n"
    "                                  yearly; TEXT holds at most 36 characters\n"
    "       tsrdesk list [--book FILE]  print the book, one appointment a line, in time order\n"
    "       tsrdesk next [--book FILE]  print the next appointment and the time left until it\n"
    "       tsrdesk import FILE.ics [--skip] [--book FILE]\n"
    "                                  add the events of an iCalendar file to the book; with\n"
    "                                  --skip, those the book cannot hold are left out\n"
    "       tsrdesk export [FILE.ics] [--book FILE]\n"
    "                                  write the book as iCalendar (to standard output)\n"
    "       tsrdesk --help | --version\n"
    "The book is $XDG_DATA_HOME/tsrdesk/appointments (~/.local/share/tsrdesk/appointments\n"
    "when XDG_DATA_HOME is not set), or the FILE that --book names.\n"
    "--cable joins the desk's printer port to another desk's over a Unix-domain socket at\n"
    "PATH (with a slash) or at $XDG_RUNTIME_DIR/PATH (default tsrdesk-cable), made owner-only\n"
    "by the first desk, which listens; the second connects. Transfer in the menu then sends\n"
    "the note or an appointment, or receives.\n";

// The desk's own keys, which --help adds to the front end's key list.
constexpr const char* kDeskKeys =
    "Keys of the desk's screens:\n"
    "  F10                     quit, wherever you are (asks first; y or Enter ends the desk)\n"
    "  Esc                     back one step; at the main menu, quit (asks first)\n"
    "  F1                      help for the place you are in\n"
    "  Enter, first letter     open the item under the bar, or the one the letter starts\n"
    "  Up, Down, PgUp, PgDn    move; Home and End in lists\n"
    "  Ins or A, Enter or C, Del or D\n"
    "                          add, change, delete an appointment (in the book)\n"
    "  Enter, Tab, Shift+Tab   next and previous field of the appointment form; F2 saves\n"
    "  Space, Left, Right      change the repeat rule (or o d e w m y)\n"
    "  N, A, R                 in Transfer: send the note, send an appointment, receive\n"
    "\n";

int usage_error(std::ostream& err, const std::string& what) {
    err << "tsrdesk: " << what << "\n" << kUsage;
    return 2;
}

int run(const std::vector<std::string>& args, std::ostream& err) {
    script::ScriptOptions options;
    std::size_t i = 1;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--") {  // the end of the options: a script may be named --x.lua
            ++i;
            break;
        }
        if (args[i] == "--trace")
            options.trace = true;
        else
            return usage_error(err, "unknown option " + args[i] + " for run");
    }
    if (i >= args.size()) return usage_error(err, "run needs a script file");
    const std::string path = args[i];
    const std::vector<std::string> script_args(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                               args.end());
    return script::run_script(path, script_args, options, err);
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

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty() || is_desk_option(args[0])) return run_desk(args, out, err);
        if (args[0] == "--help" || args[0] == "-h") {
            out << kUsage << '\n' << kDeskKeys << terminal::key_bindings_help();
            return 0;
        }
        if (args[0] == "--version") {
            out << "tsrdesk " << TSRDESK_VERSION << '\n';
            return 0;
        }
        if (args[0] == "run") return run(args, err);
        if (args[0] == "shot") return run_shot_command(args, err);
        if (is_book_command(args[0])) return run_book_command(args, out, err);
        if (is_calendar_command(args[0])) return run_calendar_command(args, out, err);
        return usage_error(err, "unknown command " + args[0]);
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
