// Fuzz target: `tsrdesk import`'s reading of iCalendar text, on any bytes. A refusal
// (CalendarError) is an allowed answer, and any other exception a finding, as is a crash, a
// sanitizer report, a hang, or an appointment the book cannot take, or cannot write and read
// back.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "desk/book/book_format.h"
#include "desk/calendar/calendar_error.h"
#include "desk/calendar/calendar_import.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_target.h"

namespace tsrdesk::fuzz {

void run_target(FuzzInput& in) {
    if (in.left() < 4) return;
    // The first four bytes choose the moment of the import, from 1980 to 2116.
    const std::time_t now = 315532800 + static_cast<std::time_t>(in.dword());
    const auto rest = in.unread();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    calendar::CalendarImport imported;
    try {
        imported = calendar::read_calendar(text, "fuzz.ics", now);
    } catch (const calendar::CalendarError&) {
        return;
    }
    book::Book b;
    calendar::merge_into(b, imported.appointments);
    check(book::parse_book(book::format_book(b), "imported.book") == b,
          "the imported book does not read back the same from its file text");
}

}  // namespace tsrdesk::fuzz
