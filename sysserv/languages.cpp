// Functions 28h and 29h: the language of the names, and where its name tables are.
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

// 28h. AL = 00h reads, AL = 01h writes (DH into language, DL into setting28, each only if its
// bit 7 is clear); both return DH = language and DL = setting28 as they were. AL = 02h or more
// returns DX = 0303h.
void get_set_language(Machine& m, Registers& r) {
    if (r.al() >= 0x02) {
        r.dx = 0x0303;
        return;
    }
    get_set_byte_pair(m, r, layout::language, layout::setting28);
}

// 29h: DS = sysserv's segment; BX, DX, SI = the day, month and indicator names of the
// current language (English for any value other than 1 and 2).
void language_tables(Machine& m, Registers& r) {
    const std::uint8_t language = m.segment(r.cs).get(layout::language);
    const int index = (language == 1 || language == 2) ? language : 0;
    const auto base =
        static_cast<std::uint16_t>(layout::kLanguageTables + index * layout::kLanguageTableBytes);
    r.ds = r.cs;
    r.bx = base;
    r.dx = static_cast<std::uint16_t>(base + layout::kDayNamesBytes);
    r.si = static_cast<std::uint16_t>(base + layout::kDayNamesBytes + layout::kMonthNamesBytes);
}

}  // namespace tsrdesk::sysserv
