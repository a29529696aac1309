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

namespace tsrdesk::fuzz {
namespace {

void run(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    // The first four bytes choose the moment of the import, from 1980 to 2116.
    const std::time_t now = 315532800 + static_cast<std::time_t>(data[0] | data[1] << 8 |
                                                                 data[2] << 16 | data[3] << 24);
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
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

}  // namespace
}  // namespace tsrdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tsrdesk::fuzz::run(data, size);
    return 0;
}
