// The appointment book's screen.
#include "desk/shell/desk.h"
#include "desk/shell/screens.h"

namespace tsrdesk::shell {

void run_appointments(Desk& desk) {
    desk.refuse({"The appointment book is not here yet."});
}

}  // namespace tsrdesk::shell
