// The popup's line: the start ahead of a reminder's text, then the text as it fits.
#include "desk/book/popup_text.h"

#include "desk/book/fields.h"
#include "desk/book/text_rules.h"

namespace tsrdesk::book {

using namespace std::chrono;

namespace {

std::string two_digits(unsigned v) {
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::string popup_text(const Appointment& a, Moment start, Moment alarm) {
    std::string line;
    const local_days day = floor<days>(start);
    if (day != floor<days>(alarm)) {
        // The month and day as the popup's title writes them: yy/mm/dd.
        const year_month_day date{day};
        line += two_digits(unsigned(date.month())) + "/" + two_digits(unsigned(date.day())) + " ";
    }
    if (!a.all_day && start != alarm) {
        append_time(line, {static_cast<int>((start - day) / hours{1}),
                           static_cast<int>((start - day) % hours{1} / minutes{1})});
        line += ' ';
    }
    line += a.text;
    return fitted(line, kPopupTextChars);
}

}  // namespace tsrdesk::book
