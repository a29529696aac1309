// The usage texts of the commands, and the two ways they are printed.
#include "apps/command_usage.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tsrdesk::app {

namespace {

constexpr std::size_t kWidth = 80;
// Where the summaries of the whole usage stand, and the synopsis lines after "usage: ".
constexpr std::size_t kSummaryColumn = 34;
constexpr std::string_view kUsagePrefix = "usage: ";
// The widest option that its paragraph follows on the same line; a wider one has it below.
constexpr std::size_t kOptionColumn = 24;

constexpr OptionUsage kBookOption{
    "--book FILE",
    "the appointment book, instead of the file appointments in $XDG_DATA_HOME/tsrdesk/ "
    "(XDG_DATA_HOME is ~/.local/share when not set)"};
constexpr OptionUsage kDateOption{
    "--date YYYY-MM-DD",
    "the day the PC's clock starts at (default: the host's today); a desk on such a clock "
    "works on a copy of the book, which goes when it ends"};
constexpr OptionUsage kTimeOption{"--time HH:MM[:SS]",
                                  "the time of day the PC's clock starts at (default: now)"};

constexpr std::array kDeskOptions{
    kDateOption,
    kTimeOption,
    kBookOption,
    OptionUsage{"--quiet",
                "no sound, neither the speaker nor the terminal's bell; the alarm's sound is "
                "off too, so one Esc closes an alarm popup"},
    OptionUsage{"--wav FILE", "record every tone of the session to a 16-bit mono WAV file"},
    OptionUsage{"--cable [PATH]",
                "join the desk's printer port to another desk's over a Unix-domain socket at "
                "PATH (with a slash) or at $XDG_RUNTIME_DIR/PATH (default tsrdesk-cable), made "
                "owner-only by the first desk, which listens; the second connects. Transfer in "
                "the menu then sends the note or an appointment, or receives"},
};

constexpr std::array kRunOptions{
    OptionUsage{"--trace",
                "tell on standard error every interrupt with its registers, in and out, and "
                "every instruction of machine code"},
    OptionUsage{"--memory MIB",
                "the MiB of memory the script's Lua may use, 1 to 1048576 (default 1024); the "
                "machines are outside that count"},
    OptionUsage{"--time-limit SECONDS",
                "the virtual seconds one run of machine code may last (default 3600, 0 for no "
                "limit)"},
    OptionUsage{"--instruction-limit N",
                "the instructions one run of machine code may execute (default: no limit)"},
    OptionUsage{"SCRIPT.lua [ARG...]",
                "the script, and the words after it as its arg[1]... (options or not)"},
};

constexpr std::array kShotOptions{
    OptionUsage{"--scale N", "pixels per font pixel, 1 to 4 (default 1: 720x400)"},
    OptionUsage{"--font FILE",
                "a PSF1 or PSF2 font with 8x16 glyphs, plain or gzip-compressed (default "
                "/usr/share/consolefonts/default8x16.psf.gz)"},
    kDateOption,
    kTimeOption,
    kBookOption,
    OptionUsage{"OUT.png", "the file written, replaced whole or not at all"},
};

constexpr std::array kDosOptions{
    OptionUsage{"--drive DIR",
                "the folder that is drive C: and the current folder; names are found without "
                "regard to case, only 8.3 names are there, nothing outside DIR"},
    OptionUsage{"--xt", "a 4.77 MHz XT with an 8088 instead of the 8 MHz AT"},
    OptionUsage{"--no-services", "leave sysserv, uiserv and alarmpop out"},
    OptionUsage{"--keys KEYS",
                "keys for the BIOS keyboard, typed at the scripts' pace from the start and held "
                "back while its buffer is full: text and <Enter> <Esc> <Tab> <Up> <Down> <Left> "
                "<Right> <F1>..<F10> <Ctrl-C> ... (\"<<\" for \"<\")"},
    OptionUsage{"--limit SECONDS", "end the run after SECONDS of the machine's time (status 124)"},
    OptionUsage{"--env NAME=VALUE",
                "add to the environment (COMSPEC, PATH and PROMPT are there already); any "
                "number of times"},
    OptionUsage{"--date YYYY-MM-DD",
                "the day the PC's clock starts at (default: the host's today)"},
    OptionUsage{"--time HH:MM[:SS]", "the time of day it starts at (default: now)"},
    OptionUsage{"--screen", "print the text screen when the programs have ended"},
    OptionUsage{"--trace",
                "tell on standard error what DOS does of note: programs loaded and ended, "
                "functions it does not provide"},
};

constexpr std::array kAddOptions{
    OptionUsage{"--date YYYY-MM-DD", "the appointment's day, 1980-01-01 to 2099-12-31"},
    OptionUsage{"--time HH:MM", "its time of day, 00:00 to 23:59"},
    OptionUsage{"--all-day",
                "the whole day instead of a time: it shows on its day and rings only with a "
                "reminder"},
    OptionUsage{"--repeat RULE",
                "once (the default), daily, except-fri-sat (daily, Friday and Saturday moved on "
                "to the Sunday), weekly, monthly or yearly"},
    OptionUsage{"--end HH:MM|YYYY-MM-DD",
                "when it ends (the next day when not after the start); an all-day one's last "
                "day"},
    OptionUsage{"--for LENGTH",
                "how long it lasts instead: 45m, 1h30m, 2d (whole days for an all-day one)"},
    OptionUsage{"--days DAYS",
                "the weekdays of a weekly rule: tu,th (mo tu we th fr sa su); weekly without "
                "--repeat"},
    OptionUsage{"--count N", "the rule ends after N occurrences"},
    OptionUsage{"--until YYYY-MM-DD", "the rule's last day"},
    OptionUsage{"--except YYYY-MM-DD,...",
                "days whose occurrences are left out (they still count towards --count)"},
    OptionUsage{"--remind LENGTH",
                "the alarm rings that long before the start (10m, 1h, 1d; -9h rings an all-day "
                "one at 09:00 on its day), and the popup says when it starts"},
    kBookOption,
    OptionUsage{"TEXT",
                "at most 200 characters, of which the popup and the panels show what fits: "
                "the words after the options (-- ends them, for a text that begins with --)"},
};

constexpr std::array kKeepPastOptions{
    OptionUsage{"DAYS | forever",
                "how long to keep what has rung its last, 0 to 36525 days; without it, the "
                "present setting is printed"},
    kBookOption,
};

constexpr std::array kBookOnly{kBookOption};

constexpr std::array kSearchOptions{
    kBookOption,
    OptionUsage{"TEXT",
                "what the texts are searched for: the words after the options, joined by one "
                "blank; letters with and without accents count alike"},
};

constexpr std::array kImportOptions{
    OptionUsage{"FILE.ics", "the iCalendar file; - reads the standard input"},
    OptionUsage{"--skip",
                "leave out the events the book cannot hold and import the others; without it "
                "they refuse the whole import"},
    kBookOption,
};

constexpr std::array kExportOptions{
    OptionUsage{"FILE.ics", "the file written (default: the standard output)"},
    kBookOption,
};

constexpr std::array kWatchOptions{
    kBookOption,
    OptionUsage{"--command CMD",
                "run the command line CMD with /bin/sh for each alarm instead, the alarm's text "
                "as $1 and, for a late one, \"due 10:00\" as $2; TSRDESK_TEXT, TSRDESK_DATE and "
                "TSRDESK_TIME (when it was due), "
                "TSRDESK_REPEAT, TSRDESK_LATE (when a late one rang), TSRDESK_DUE (\"due 10:00\" "
                "for a late one), TSRDESK_NOTICE and TSRDESK_BOOK in its environment"},
};

constexpr std::array kHelpOptions{
    OptionUsage{"COMMAND", "the command whose usage is printed; without one, every command's"},
    OptionUsage{"--help, -h", "after a command, the same as help before it"},
};

constexpr std::string_view kBookExit =
    "Exit status: 0 done; 1 the book could not be read or saved; 2 a usage error or a value "
    "refused (nothing is written then).";

constexpr std::array kCommands{
    CommandUsage{"",
                 "tsrdesk [--date YYYY-MM-DD] [--time HH:MM[:SS]] [--book FILE]\n"
                 "        [--quiet] [--wav FILE] [--cable [PATH]]",
                 "the desk; without a terminal, its main screen as text",
                 {},
                 kDeskOptions,
                 {}},
    CommandUsage{"run",
                 "tsrdesk run [--trace] [--memory MIB] [--time-limit SECONDS]\n"
                 "            [--instruction-limit N] SCRIPT.lua [ARG...]",
                 "run a Lua script against simulated machines; its Lua may use MIB MiB of "
                 "memory (default 1024); one run of machine code may last SECONDS of virtual "
                 "time (default 3600, 0 for no limit) and N instructions (no limit)",
                 "Runs a Lua 5.4 script headless against simulated machines, with the pc "
                 "module preloaded.",
                 kRunOptions,
                 "Exit status: 0 when the script ends, 1 when it fails (its error and where), 2 "
                 "for a usage error."},
    CommandUsage{"shot",
                 "tsrdesk shot [--scale N] [--font FILE] [--date YYYY-MM-DD]\n"
                 "             [--time HH:MM[:SS]] [--book FILE] OUT.png",
                 "write the screen of `tsrdesk` as a PNG (scale 1-4)",
                 "Writes the screen that `tsrdesk` without a terminal prints as a PNG picture, "
                 "as a VGA draws the text screen.",
                 kShotOptions,
                 {}},
    CommandUsage{
        "dos",
        "tsrdesk dos [--drive DIR] [--xt] [--no-services] [--keys KEYS]\n"
        "            [--limit SECONDS] [--env NAME=VALUE]... [--date YYYY-MM-DD]\n"
        "            [--time HH:MM[:SS]] [--screen] [--trace]\n"
        "            PROG [ARG...] [';' PROG [ARG...]]...",
        "run DOS programs from DIR (drive C:) with the three services resident",
        "Runs the DOS program PROG (a .COM or .EXE file, named with or without its extension) "
        "from drive C:, the folder DIR (the current folder by default), on an AT with sysserv, "
        "uiserv and alarmpop resident. Programs after ';' (a word of its own) run next in the "
        "same machine, so that a program that stays resident serves the ones after it.",
        kDosOptions,
        "When standard output is a terminal, the programs run live there: their screen drawn, "
        "the keys typed going to them; F10 asks whether to end the run (y or Enter ends it, F10 "
        "again gives the program its F10). Otherwise they run headless: what a program writes "
        "to its standard output goes to stdout, its standard error to stderr, its standard "
        "input comes from stdin. In live mode a stream that is not a terminal is joined in the "
        "same way.\n"
        "Exit status: the last program's return code; 1 when the host could not take what it "
        "wrote, 2 for a usage error, 124 when --limit ended the run, 125 when the machine "
        "stopped (a fault), 126 when DOS cannot load the program, 127 when there is no such "
        "program, 130 when F10 ended it."},
    CommandUsage{"add",
                 "tsrdesk add --date YYYY-MM-DD (--time HH:MM | --all-day) [--repeat RULE]\n"
                 "            [--end HH:MM|YYYY-MM-DD | --for LENGTH] [--days DAYS] [--count N]\n"
                 "            [--until YYYY-MM-DD] [--except YYYY-MM-DD,...] [--remind LENGTH]\n"
                 "            [--book FILE] TEXT",
                 "add an appointment to the book; RULE is once (the default), daily, "
                 "except-fri-sat, weekly, monthly or yearly; DAYS as tu,th (weekly); LENGTH as "
                 "10m, 1h30m, 2d; TEXT holds at most 200 characters",
                 {},
                 kAddOptions,
                 kBookExit},
    CommandUsage{"list",
                 "tsrdesk list [--book FILE]",
                 "print the book, one appointment a line, each at the date it comes next, in "
                 "that order",
                 {},
                 kBookOnly,
                 kBookExit},
    CommandUsage{"next",
                 "tsrdesk next [--book FILE]",
                 "print the next appointment and the time left until it",
                 {},
                 kBookOnly,
                 kBookExit},
    CommandUsage{"search",
                 "tsrdesk search [--book FILE] TEXT",
                 "print the appointments whose text holds TEXT, capitals and small letters "
                 "alike, as list prints them",
                 {},
                 kSearchOptions,
                 "When none holds it, one line says so. Exit status: 0 done (also then); 1 the "
                 "book could not be read; 2 a usage error, or a TEXT of blanks."},
    CommandUsage{"keep-past", "tsrdesk keep-past [DAYS | forever] [--book FILE]",
                 "how long the book keeps what has rung its last (30 days unless set); with a "
                 "value, set it",
                 "How long the book keeps an appointment that has rung its last (a once "
                 "appointment that rang, a rule whose count or last day is done) after it "
                 "ended; until then the desk shows it dimmed, then purges it. 30 days unless "
                 "set.",
                 kKeepPastOptions, kBookExit},
    CommandUsage{"import",
                 "tsrdesk import FILE.ics [--skip] [--book FILE]",
                 "add the events of an iCalendar file (- reads the standard input) to the "
                 "book; with --skip, those the book cannot hold are left out",
                 {},
                 kImportOptions,
                 "Exit status: 0 done; 1 a file could not be read or written, or is no "
                 "iCalendar file; 2 a usage error, or events the book cannot hold without "
                 "--skip. Nothing is written on 1 or 2."},
    CommandUsage{"export",
                 "tsrdesk export [FILE.ics] [--book FILE]",
                 "write the book as iCalendar (to standard output)",
                 {},
                 kExportOptions,
                 {}},
    CommandUsage{"watch",
                 "tsrdesk watch [--book FILE] [--command CMD]",
                 "ring the book's alarms without the desk, headless, through notify-send (the "
                 "desktop's notifications), else the terminal's bell and a line; CMD is run by "
                 "/bin/sh instead, with the alarm's text as $1; ends on SIGINT or SIGTERM. A "
                 "desk and watches on one book ring each alarm once",
                 {},
                 kWatchOptions,
                 "An alarm that rings more than a minute after its time (the host slept, or no "
                 "desk or watch ran) says when it was due: \"due 10:00\", with the date when "
                 "that was another day."},
    CommandUsage{"help",
                 "tsrdesk help [COMMAND]\n"
                 "tsrdesk COMMAND --help | -h",
                 "the usage of COMMAND, each option with what it does; without one, this whole "
                 "usage",
                 {},
                 kHelpOptions,
                 {}},
};

// `text` from `column` on, broken at blanks to end by kWidth; lines after the first start at
// `indent`. Each line ends in "\n".
std::string wrapped(std::string_view text, std::size_t indent, std::size_t column) {
    std::string out;
    std::size_t at = column;
    bool line_empty = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!line_empty && at + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            at = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        line_empty = false;
    }
    return out + '\n';
}

// Each paragraph of `text` (one a line) wrapped from column 0.
std::string paragraphs(std::string_view text) {
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out += wrapped(text.substr(start, end - start), 0, 0);
        start = end + 1;
    }
    return out;
}

// The synopsis with `first` before its first line and kUsagePrefix's width of blanks before
// the others; the last line is left open, without its "\n".
std::string synopsis_lines(std::string_view synopsis, std::string_view first) {
    std::string out(first);
    for (const char c : synopsis) {
        out += c;
        if (c == '\n') out.append(kUsagePrefix.size(), ' ');
    }
    return out;
}

// The synopsis and its summary at kSummaryColumn: beside a synopsis of one line that ends
// before it, else under it.
std::string synopsis_and_summary(const CommandUsage& c, std::string_view first) {
    std::string out = synopsis_lines(c.synopsis, first);
    const bool beside = out.find('\n') == std::string::npos && out.size() + 2 <= kSummaryColumn;
    if (beside) {
        out.append(kSummaryColumn - out.size(), ' ');
    } else {
        out += '\n';
        out.append(kSummaryColumn, ' ');
    }
    return out + wrapped(c.summary, kSummaryColumn, kSummaryColumn);
}

std::string option_lines(std::span<const OptionUsage> options) {
    std::size_t width = 0;
    for (const OptionUsage& o : options)
        if (o.option.size() <= kOptionColumn) width = std::max(width, o.option.size());
    const std::size_t column = 2 + width + 2;
    std::string out;
    for (const OptionUsage& o : options) {
        out += "  ";
        out += o.option;
        if (o.option.size() <= width) {
            out.append(column - 2 - o.option.size(), ' ');
        } else {
            out += '\n';
            out.append(column, ' ');
        }
        out += wrapped(o.what, column, column);
    }
    return out;
}

// The summary as a sentence of its own: a capital at its start and a full stop at its end.
std::string as_sentence(std::string_view summary) {
    std::string text(summary);
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.ends_with('.')) text += '.';
    return text;
}

}  // namespace

std::span<const CommandUsage> command_usages() {
    return kCommands;
}

const CommandUsage* find_command_usage(std::string_view name) {
    for (const CommandUsage& c : kCommands)
        if (!c.name.empty() && c.name == name) return &c;
    return nullptr;
}

std::string whole_usage() {
    std::string out;
    for (const CommandUsage& c : kCommands)
        out += synopsis_and_summary(c, out.empty() ? kUsagePrefix : "       ");
    out += "       tsrdesk --help | --version\n";
    out += "Options of the desk:\n" + option_lines(kCommands.front().options);
    out += paragraphs(
        "Every option may be written --name VALUE or --name=VALUE; an unknown option, one given "
        "twice, or a word after --help or --version is a usage error (exit status 2).\n"
        "The book is $XDG_DATA_HOME/tsrdesk/appointments (~/.local/share/tsrdesk/appointments "
        "when XDG_DATA_HOME is not set), or the FILE that --book names: list, next, search and "
        "export want it there; add and import make the file, never its folder.");
    return out;
}

std::string command_help(const CommandUsage& command) {
    std::string out = synopsis_lines(command.synopsis, kUsagePrefix) + '\n';
    out += paragraphs(command.description.empty() ? as_sentence(command.summary)
                                                  : std::string(command.description));
    if (!command.options.empty()) out += option_lines(command.options);
    out += paragraphs(command.notes);
    return out;
}

}  // namespace tsrdesk::app
