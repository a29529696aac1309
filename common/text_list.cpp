// Bounded reading of strings and string lists from simulated memory.
#include "common/text_list.h"

namespace tsrdesk::common {

ListString read_list_string(const platform::Memory& memory, platform::FarPtr at,
                            std::size_t max_length) {
    ListString s;
    platform::FarPtr p = at;
    while (s.text.size() < max_length) {
        const std::uint8_t c = memory.read8(p);
        p = p.plus(1);
        if (c == 0) break;
        s.text.push_back(static_cast<char>(c));
    }
    s.next = p;
    return s;
}

std::vector<std::string> read_text_list(const platform::Memory& memory, platform::FarPtr at,
                                        bool first_may_be_empty) {
    std::vector<std::string> list;
    std::size_t budget = 0x10000;
    platform::FarPtr p = at;
    while (budget > 0) {
        ListString s = read_list_string(memory, p, budget - 1);
        budget -= std::min(budget, s.text.size() + 1);
        const bool first = list.empty() && first_may_be_empty;
        if (s.text.empty() && !first) break;
        list.push_back(std::move(s.text));
        p = s.next;
    }
    return list;
}

}  // namespace tsrdesk::common
