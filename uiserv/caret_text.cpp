// Caret-form output of a text into a number of cells.
#include "uiserv/caret_text.h"

#include "common/caret_form.h"

namespace tsrdesk::uiserv {

void PutCaretText(const platform::Memory& memory, platform::FarPtr start, int cells, bool half,
                  const std::function<void(std::uint8_t)>& put) {
    platform::FarPtr p = start;
    bool first = true;
    while (cells > 0) {
        const std::uint8_t c = memory.read8(p);
        if (c == 0) return;
        if (c >= 0x20) {
            put(c);
            cells -= 1;
        } else if (half && first) {
            put(common::caret_letter(c));
            cells -= 1;
        } else {
            put('^');
            if (cells >= 2) put(common::caret_letter(c));
            cells -= 2;
        }
        first = false;
        p = p.plus(1);
    }
}

}  // namespace tsrdesk::uiserv
