// Parsing the desk's options.
#include "apps/desk_options.h"

#include <charconv>
#include <stdexcept>

#include "apps/desk_machine.h"
#include "desk/book/fields.h"

namespace tsrdesk::app {

namespace {

constexpr const char* kValueOptions[] = {"--date", "--time", "--book", "--wav"};

bool takes_value(const std::string& option) {
    for (const char* name : kValueOptions)
        if (option == name) return true;
    return false;
}

// "HH:MM" or "HH:MM:SS", each part two digits.
bool parse_clock_time(const std::string& text, platform::CalendarTime& t) {
    const auto two_digits = [&](std::size_t at, int& out, int limit) {
        if (at + 2 > text.size()) return false;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, out);
        return error == std::errc{} && end == text.data() + at + 2 && out >= 0 && out < limit;
    };
    if (text.size() != 5 && text.size() != 8) return false;
    int second = 0;
    if (!two_digits(0, t.hour, 24) || text[2] != ':' || !two_digits(3, t.minute, 60)) return false;
    if (text.size() == 8 && (text[5] != ':' || !two_digits(6, second, 60))) return false;
    t.second = second;
    return true;
}

}  // namespace

bool is_desk_option(const std::string& arg) {
    return takes_value(arg) || arg == "--quiet" || arg == "--cable" ||
           arg.rfind("--cable=", 0) == 0;
}

DeskOptions parse_desk_options(const std::vector<std::string>& args) {
    DeskOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (arg == "--cable") {
            // The path may be left out: the cable then lives in the user's runtime directory.
            const bool has_path = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
            options.cable = has_path ? std::filesystem::path(args[++i]) : std::filesystem::path();
            continue;
        }
        if (arg.rfind("--cable=", 0) == 0) {
            options.cable = std::filesystem::path(arg.substr(8));
            continue;
        }
        if (!takes_value(arg)) throw std::invalid_argument("unknown option " + arg);
        if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
        const std::string& value = args[++i];
        if (value.empty()) throw std::invalid_argument(arg + " needs a value");
        if (arg == "--date")
            options.date = value;
        else if (arg == "--time")
            options.time = value;
        else if (arg == "--book")
            options.book = value;
        else
            options.wav = value;
    }
    return options;
}

platform::CalendarTime desk_clock_start(const DeskOptions& options) {
    platform::CalendarTime t = host_local_time();
    if (options.date) {
        const auto date = book::parse_date(*options.date);
        if (!date) throw std::invalid_argument("--date " + *options.date + ": " + date.why());
        t.year = static_cast<int>(date->year());
        t.month = static_cast<int>(static_cast<unsigned>(date->month()));
        t.day = static_cast<int>(static_cast<unsigned>(date->day()));
    }
    if (options.time && !parse_clock_time(*options.time, t))
        throw std::invalid_argument("--time " + *options.time +
                                    ": give the time as HH:MM or HH:MM:SS, 00:00:00 to 23:59:59");
    return t;
}

}  // namespace tsrdesk::app
