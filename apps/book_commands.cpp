// The book's commands: options, values checked before anything is written, the host's clock.
#include "apps/book_commands.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <ostream>

#include "apps/command_book.h"
#include "apps/command_options.h"
#include "desk/book/book_error.h"
#include "desk/book/book_file.h"
#include "desk/book/fields.h"
#include "desk/book/occurrence.h"
#include "desk/book/shown_text.h"
#include "desk/book/text_search.h"

namespace tsrdesk::app {

namespace {

using namespace std::chrono;
using book::Moment;

template <typename T>
T value_or_refuse(const book::Parsed<T>& parsed) {
    if (!parsed) throw CommandRefusal{parsed.why(), false};
    return *parsed;
}

const std::string& required(const CommandLine& line, const std::string& name,
                            const std::string& command) {
    const auto found = line.options.find(name);
    if (found == line.options.end()) throw CommandRefusal{command + " needs --" + name, true};
    return found->second;
}

void no_words(const CommandLine& line, const std::string& command) {
    if (!line.words.empty())
        throw CommandRefusal{command + " takes no argument \"" + line.words.front() + "\"", true};
}

local_time<seconds> host_now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const year_month_day date{year{local.tm_year + 1900},
                              month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return local_days{date} + hours{local.tm_hour} + minutes{local.tm_min} +
           seconds{std::min(local.tm_sec, 59)};
}

std::string count_of(long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// "in 2 days, 3 hours and 5 minutes"; whole minutes, rounded down.
std::string time_left(seconds left) {
    const auto total = duration_cast<minutes>(left).count();
    if (total <= 0) return "in less than a minute";
    std::vector<std::string> parts;
    if (const long d = total / (24 * 60)) parts.push_back(count_of(d, "day"));
    if (const long h = total / 60 % 24) parts.push_back(count_of(h, "hour"));
    if (const long m = total % 60) parts.push_back(count_of(m, "minute"));
    std::string text = "in " + parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
        text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// The words after the options, joined by one blank: the text of `add`, the query of `search`.
std::string joined_words(const CommandLine& line) {
    std::string text;
    for (std::size_t i = 0; i < line.words.size(); ++i)
        text += (i == 0 ? "" : " ") + line.words[i];
    return text;
}

int add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_options(args, {"date", "time", "repeat", "book"});
    book::Appointment a;
    a.date = value_or_refuse(book::parse_date(required(line, "date", "add")));
    a.time = value_or_refuse(book::parse_time(required(line, "time", "add")));
    if (const auto rule = line.options.find("repeat"); rule != line.options.end())
        a.repeat = value_or_refuse(book::parse_repeat(rule->second));
    if (line.words.empty()) throw CommandRefusal{"add needs the text of the appointment", true};
    a.text = value_or_refuse(book::parse_text(joined_words(line)));
    book::BookFile file(book_path(line));
    const bool new_book = file.missing();
    file.add(a);
    out << "added " << book::format_appointment(a) << '\n';
    if (new_book) note_new_book(file, err);
    if (!book::next_occurrence(a, floor<minutes>(host_now())))
        err << "tsrdesk: note: " << book::format_date(a.date) << ' ' << book::format_time(a.time)
            << " has passed, so this appointment will not ring\n";
    return 0;
}

// The book of a command that takes only --book.
book::Book load_book(const std::vector<std::string>& args) {
    const CommandLine line = parse_options(args, {"book"});
    no_words(line, args[0]);
    book::BookFile file(book_path(line));
    return load_existing(file, line);
}

// Each appointment for which `wanted` holds as it stands now (book::standing_order): a repeating
// one at its next occurrence after `now`, as `next` gives it, and one that rings no more at its
// own date. How many were printed.
std::size_t print_standing(const book::Book& loaded,
                           const std::function<bool(const book::Appointment&)>& wanted,
                           std::ostream& out) {
    const auto& all = loaded.appointments();
    std::string text;
    text.reserve(64 * 1024 + 64);
    std::size_t printed = 0;
    for (const book::Occurrence& o : book::standing_order(loaded, floor<minutes>(host_now()))) {
        if (wanted && !wanted(all[o.index])) continue;
        book::append_appointment(text, all[o.index], year_month_day{floor<days>(o.when)});
        text += '\n';
        ++printed;
        if (text.size() >= 64 * 1024) {
            out << text;
            text.clear();
        }
    }
    out << text;
    return printed;
}

int list(const std::vector<std::string>& args, std::ostream& out) {
    print_standing(load_book(args), {}, out);
    return 0;
}

// The appointments that hold the text, each as `list` prints it, in the order `list` gives.
int search(const std::vector<std::string>& args, std::ostream& out) {
    const CommandLine line = parse_options(args, {"book"});
    if (line.words.empty()) throw CommandRefusal{"search needs the text to look for", true};
    const book::TextQuery query(joined_words(line));
    if (query.empty()) throw CommandRefusal{"search needs a text that is more than blanks", true};
    book::BookFile file(book_path(line));
    const book::Book loaded = load_existing(file, line);
    const auto holds = [&query](const book::Appointment& a) { return query.found_in(a); };
    if (print_standing(loaded, holds, out) == 0)
        out << "no appointment holds \"" << book::shown_text(query.text(), 60) << "\"\n";
    return 0;
}

int next(const std::vector<std::string>& args, std::ostream& out) {
    const book::Book loaded = load_book(args);
    const local_time<seconds> now = host_now();
    const auto coming = book::coming_occurrences(loaded, floor<minutes>(now), 1);
    if (coming.empty()) {
        out << "no appointment to come\n";
        return 0;
    }
    std::string line;
    book::append_appointment(line, loaded.appointments()[coming[0].index],
                             year_month_day{floor<days>(coming[0].when)});
    out << line << '\n' << time_left(coming[0].when - now) << '\n';
    return 0;
}

}  // namespace

bool is_book_command(const std::string& name) {
    return name == "add" || name == "list" || name == "next" || name == "search";
}

int run_book_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args[0] == "add") return add(args, out, err);
        if (args[0] == "list") return list(args, out);
        if (args[0] == "search") return search(args, out);
        return next(args, out);
    } catch (const CommandRefusal& r) {
        return report_refusal(args[0], r, err);
    } catch (const book::BookError& e) {
        err << "tsrdesk: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tsrdesk::app
