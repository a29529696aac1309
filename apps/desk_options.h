// The options of the desk itself (`tsrdesk` with no command): its clock, book, sound and cable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "platform/calendar_time.h"

namespace tsrdesk::app {

struct DeskOptions {
    std::optional<std::string> date;             // --date YYYY-MM-DD
    std::optional<std::string> time;             // --time HH:MM[:SS]
    std::filesystem::path book;                  // --book FILE; empty for the default book
    bool quiet = false;                          // --quiet
    std::filesystem::path wav;                   // --wav FILE; empty for none
    std::optional<std::filesystem::path> cable;  // --cable [PATH]; an empty path for the default
};

// The desk's options: --date, --time, --book and --wav with a value, --quiet, and --cable
// with a path or without.
OptionSpec desk_option_spec();

// Reads the options from `args` (the whole command line after the program's name), in either
// form parse_options takes. Returns the options, or throws std::invalid_argument with what is
// wrong.
DeskOptions parse_desk_options(const std::vector<std::string>& args);

// The desk's options out of a parsed command line that has them (as `shot` takes the clock
// and the book). Throws std::invalid_argument for an empty value.
DeskOptions desk_options_from(const CommandLine& line);

// Whether `arg` starts the desk: an option of the desk ("--name" or "--name=...") rather than
// a command.
bool is_desk_option(const std::string& arg);

// `t` with the date of --date and the time of --time where they are given. Throws
// std::invalid_argument for a date or time that is not one.
void apply_demo_options(const DeskOptions& options, platform::CalendarTime& t);

// The moment the desk's clock starts: the host's local time, with --date and --time in its
// place where given (DeskClock). Throws std::invalid_argument as apply_demo_options.
platform::CalendarTime desk_clock_start(const DeskOptions& options);

}  // namespace tsrdesk::app
