// Drawing the Today panel.
#include "desk/shell/today_panel.h"

#include "desk/shell/desk.h"
#include "desk/shell/layout.h"

namespace tsrdesk::shell {

void draw_today_panel(Desk& desk) {
    const ScreenRect& panel = layout::kTodayPanel;
    draw_box(desk.calls(), FrameStyle::Single, panel);
    desk.video().write(panel.top(), panel.left() + 2, " Today ", desk.palette().desk);
}

}  // namespace tsrdesk::shell
