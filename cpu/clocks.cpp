// The clock tables of each model.
#include "cpu/clock_tables.h"

namespace tsrdesk::cpu {

const ClockTable& clock_table(Model model) {
    return model == Model::I80286 ? kClocks286 : kClocks8086;
}

}  // namespace tsrdesk::cpu
