// Parsing the desk's options.
#include "apps/desk_options.h"

#include <charconv>
#include <stdexcept>

#include "apps/desk_clock.h"
#include "desk/book/fields.h"

namespace tsrdesk::app {

namespace {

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

OptionSpec desk_option_spec() {
    return OptionSpec{{"date", "time", "book", "wav"}, {"quiet"}, {"cable"}, false};
}

bool is_desk_option(const std::string& arg) {
    return names_option(arg, desk_option_spec());
}

DeskOptions desk_options_from(const CommandLine& line) {
    DeskOptions options;
    const auto value = [&](const char* name) -> std::optional<std::string> {
        const auto found = line.options.find(name);
        if (found == line.options.end()) return std::nullopt;
        if (found->second.empty())
            throw std::invalid_argument(std::string("--") + name + " needs a value");
        return found->second;
    };
    options.date = value("date");
    options.time = value("time");
    options.book = value("book").value_or("");
    options.wav = value("wav").value_or("");
    options.quiet = line.has("quiet");
    // The path may be left out: the cable then lives in the user's runtime directory.
    if (const auto cable = line.options.find("cable"); cable != line.options.end())
        options.cable = std::filesystem::path(cable->second);
    return options;
}

DeskOptions parse_desk_options(const std::vector<std::string>& args) {
    std::vector<std::string> line_args{"the desk"};
    line_args.insert(line_args.end(), args.begin(), args.end());
    CommandLine line;
    try {
        line = parse_options(line_args, desk_option_spec());
    } catch (const CommandRefusal& r) {
        throw std::invalid_argument(r.message);
    }
    if (!line.words.empty())
        throw std::invalid_argument("the desk takes no argument \"" + line.words.front() +
                                    "\" (a command comes first: tsrdesk COMMAND ...)");
    return desk_options_from(line);
}

void apply_demo_options(const DeskOptions& options, platform::CalendarTime& t) {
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
}

platform::CalendarTime desk_clock_start(const DeskOptions& options) {
    return DeskClock(options).start();
}

}  // namespace tsrdesk::app
