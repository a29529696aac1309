// Function 10h, BoxGeometry: how large the box for a text will be.
#include <algorithm>

#include "common/caret_form.h"
#include "common/text_list.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

std::uint8_t WidestString(const std::vector<std::string>& strings) {
    int widest = 0;
    for (const auto& s : strings)
        widest = std::max(widest, common::display_width(s));
    return static_cast<std::uint8_t>(widest);
}

}  // namespace

void BoxGeometry(Machine& m, Registers& r) {
    const auto list = common::read_text_list(m.memory(), platform::FarPtr{r.ds, r.si}, true);
    const auto n = static_cast<std::uint8_t>(std::max<std::size_t>(list.size(), 1));
    std::uint8_t width = 0;
    if (r.di == 0xFFFF) {
        width = WidestString(list);
    } else {
        const std::uint8_t title =
            static_cast<std::uint8_t>(list.empty() ? 0 : common::display_width(list.front()));
        const std::vector<std::string> lines(list.empty() ? list.begin() : list.begin() + 1,
                                             list.end());
        const auto second = common::read_text_list(m.memory(), platform::FarPtr{r.es, r.di}, false);
        width = static_cast<std::uint8_t>(WidestString(lines) + WidestString(second) + 1);
        // A title wider than both columns widens the box.
        const auto titleWidth = static_cast<std::uint8_t>(title + 1);
        if (titleWidth >= width) width = titleWidth;
    }
    const auto outer = static_cast<std::uint8_t>(width + 4);
    r.set_ch(static_cast<std::uint8_t>(r.dh() + n));
    r.set_cl(static_cast<std::uint8_t>(r.dl() - 1 + outer));
    r.bx = static_cast<std::uint16_t>(static_cast<std::uint8_t>(n + 1) * outer);
    r.set_ah(n);
    r.set_al(n);
    r.set_dl(static_cast<std::uint8_t>(r.dl() - 1));
}

}  // namespace tsrdesk::uiserv
