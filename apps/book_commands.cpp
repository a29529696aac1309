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
#include "desk/book/book_format.h"
#include "desk/book/details.h"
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

// The value of an option, if it is given.
const std::string* option(const CommandLine& line, const std::string& name) {
    const auto found = line.options.find(name);
    return found == line.options.end() ? nullptr : &found->second;
}

// --end: a time of day for a timed appointment (the next day when it is not after the start),
// the last day for an all-day one.
minutes length_to(const book::Appointment& a, const std::string& end) {
    if (a.all_day) {
        const year_month_day last = value_or_refuse(book::parse_date(end));
        if (last < a.date)
            throw CommandRefusal{"the last day (--end " + end + ") comes before the date", false};
        return local_days{last} + days{1} - local_days{a.date};
    }
    const book::TimeOfDay t = value_or_refuse(book::parse_time(end));
    minutes length = hours{t.hour - a.time.hour} + minutes{t.minute - a.time.minute};
    if (length.count() <= 0) length += days{1};
    return length;
}

// The details that the options give `a`; what they do not fit is refused as a value.
void read_details(const CommandLine& line, book::Appointment& a) {
    if (const auto* end = option(line, "end")) {
        if (option(line, "for")) throw CommandRefusal{"give --end or --for, not both", true};
        a.length = length_to(a, *end);
    }
    if (const auto* length = option(line, "for"))
        a.length = value_or_refuse(book::parse_duration(*length));
    // An all-day appointment of one day lasts its day without saying so.
    if (a.all_day && a.length == days{1}) a.length = minutes{0};
    if (const auto* days = option(line, "days")) {
        a.days = value_or_refuse(book::parse_weekdays(*days));
        if (!option(line, "repeat")) a.repeat = book::Repeat::Weekly;
    }
    if (const auto* count = option(line, "count"))
        a.count = value_or_refuse(book::parse_count(*count));
    if (const auto* until = option(line, "until"))
        a.until = value_or_refuse(book::parse_date(*until));
    if (const auto* left_out = option(line, "except"))
        a.except = value_or_refuse(book::parse_date_list(*left_out));
    if (const auto* remind = option(line, "remind"))
        a.remind = value_or_refuse(book::parse_duration(*remind));
    if (const auto why = book::details_refusal(a)) throw CommandRefusal{*why, false};
}

int add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_options(args,
                                           {"date", "time", "repeat", "book", "end", "for", "days",
                                            "count", "until", "except", "remind"},
                                           {"all-day"});
    book::Appointment a;
    a.date = value_or_refuse(book::parse_date(required(line, "date", "add")));
    a.all_day = line.has("all-day");
    if (a.all_day && line.has("time"))
        throw CommandRefusal{"an all-day appointment takes no --time", true};
    if (!a.all_day) a.time = value_or_refuse(book::parse_time(required(line, "time", "add")));
    if (const auto* rule = option(line, "repeat"))
        a.repeat = value_or_refuse(book::parse_repeat(*rule));
    read_details(line, a);
    if (line.words.empty()) throw CommandRefusal{"add needs the text of the appointment", true};
    a.text = value_or_refuse(book::parse_text(joined_words(line)));
    book::BookFile file(book_path(line));
    const bool new_book = file.missing();
    file.add(a);
    out << "added " << book::format_appointment(a) << '\n';
    if (new_book) note_new_book(file, err);
    const Moment now = floor<minutes>(host_now());
    if (a.all_day && !a.remind) {
        if (!book::next_occurrence(a, now - days{1}))
            err << "tsrdesk: note: " << book::format_date(a.date) << " has passed\n";
    } else if (!book::next_ringing(a, now)) {
        err << "tsrdesk: note: " << book::format_date(a.date) << ' ' << book::format_time(a.time)
            << " has passed, so this appointment will not ring\n";
    }
    return 0;
}

// `keep-past`: how many days the book keeps what has rung its last; with a value, sets it.
int keep_past(const std::vector<std::string>& args, std::ostream& out) {
    const CommandLine line = parse_options(args, {"book"});
    if (line.words.size() > 1)
        throw CommandRefusal{"keep-past takes one value, DAYS or forever", true};
    const auto said = [](const book::Book& b) {
        const auto days = b.keep_past();
        std::string text = days ? (*days == 1 ? "1 day" : std::to_string(*days) + " days")
                                : std::string("for ever");
        return "the book keeps what has rung its last " + std::string(days ? "for " : "") + text +
               (b.keep_past_set() ? "" : " (the default)");
    };
    book::BookFile file(book_path(line));
    if (line.words.empty()) {
        out << said(load_existing(file, line)) << '\n';
        return 0;
    }
    const std::optional<int> days = value_or_refuse(book::parse_keep_past(line.words[0]));
    const book::Book saved = file.update([&](book::Book& b) { b.set_keep_past(days); });
    out << said(saved) << '\n';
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
    return name == "add" || name == "list" || name == "next" || name == "search" ||
           name == "keep-past";
}

int run_book_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args[0] == "add") return add(args, out, err);
        if (args[0] == "list") return list(args, out);
        if (args[0] == "search") return search(args, out);
        if (args[0] == "keep-past") return keep_past(args, out);
        return next(args, out);
    } catch (const CommandRefusal& r) {
        return report_refusal(args[0], r, err);
    } catch (const book::BookError& e) {
        err << "tsrdesk: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tsrdesk::app
