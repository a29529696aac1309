// FieldBlock: the application's description of a field for the line editor, byte-packed in
// simulated memory. Its layout is shared with the applications that build it (common/).
#pragma once

#include "common/field_block.h"

namespace tsrdesk::uiserv {

namespace field_block = common::field_block;

}  // namespace tsrdesk::uiserv
