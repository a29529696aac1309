// PutCaretText: text in caret form into a given number of cells.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/memory.h"

namespace tsrdesk::uiserv {

// Writes the characters from `start` through `put` until the NUL or until `cells` cells are
// written: a character from 20h up in one cell; a control character as "^" and the character
// plus 40h, or only the "^" when one cell is left; with `half`, a control character written
// first shows only its letter.
void PutCaretText(const platform::Memory& memory, platform::FarPtr start, int cells, bool half,
                  const std::function<void(std::uint8_t)>& put);

}  // namespace tsrdesk::uiserv
