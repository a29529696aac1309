// Text screens for before-and-after comparisons: a mode set with a different character and
// attribute in every cell of page 0, and page 0 read back as bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bda.h"
#include "platform/machine.h"

namespace tsrdesk::support {

// Page 0 of the current text mode at B800h: character and attribute of each cell, row by row.
inline std::vector<std::uint8_t> text_page(platform::Machine& m) {
    const platform::SegmentView bda = m.segment(platform::bda::kSegment);
    const auto bytes = static_cast<std::size_t>(bda.get(platform::bda::kColumns) *
                                                (bda.get(platform::bda::kRowsMinusOne) + 1) * 2);
    return m.memory().read_bytes(platform::FarPtr{0xB800, 0}, bytes);
}

// Sets colour text mode `mode` (00h-03h) and fills page 0 with letters in turn, each cell with
// its own attribute from 10h on; returns the number of columns.
inline int set_patterned_text_mode(platform::Machine& m, std::uint8_t mode) {
    platform::Registers set = m.caller_registers();
    set.ax = mode;
    m.interrupt(0x10, set);
    const std::size_t bytes = text_page(m).size();
    for (std::size_t i = 0; i < bytes; ++i)
        m.memory().write8(
            platform::FarPtr{0xB800, static_cast<std::uint16_t>(i)},
            static_cast<std::uint8_t>(i % 2 ? 0x10 + i / 2 % 0x60 : 'a' + i / 2 % 26));
    return m.segment(platform::bda::kSegment).get(platform::bda::kColumns);
}

}  // namespace tsrdesk::support
