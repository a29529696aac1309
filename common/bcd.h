// Packed BCD for the programs: the platform's helpers, under the common names.
#pragma once

#include "platform/bcd.h"

namespace tsrdesk::common {

using platform::from_bcd;
using platform::is_bcd;
using platform::to_bcd;

}  // namespace tsrdesk::common
