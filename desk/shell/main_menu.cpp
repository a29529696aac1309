// The main menu's items and its loop.
#include "desk/shell/main_menu.h"

#include <array>

#include "desk/shell/appointments/appointment_list.h"
#include "desk/shell/appointments/today_panel.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/month/month_view.h"
#include "desk/shell/note/note_screen.h"
#include "desk/shell/scoped.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/service_screens/service_screens.h"
#include "desk/shell/timer/timer_work.h"
#include "desk/shell/transfer/transfer_screen.h"

namespace tsrdesk::shell {

namespace {

struct MainItem {
    std::string_view label;
    std::string_view hint;
    void (*run)(Desk&);  // none for Quit
};

constexpr std::array<MainItem, 12> kMainItems{{
    {"Appointments", "The appointment book: Ins adds one, and its alarm rings at the minute.",
     run_appointments},
    {"View month", "The month with its week numbers and the days that hold appointments (Tab).",
     run_month_view},
    {"Note", "One line of notes, kept in its own file and saved as you type.", run_note},
    {"Messages", "uiserv's message boxes: one that waits for a key, one with a title.",
     run_messages},
    {"Sounds", "The click, the beep and the alarm: switch them on or off, and hear them.",
     run_sounds},
    {"Cursor", "The cursor's shapes: normal, alternative (a block) and hidden.", run_cursor},
    {"Ports", "The line settings of the serial ports COM1 to COM4.", run_ports},
    {"Flags", "The flags and values that sysserv keeps for programs.", run_flags},
    {"Language", "The status line in English, French or German.", run_language},
    {"Info", "Versions of the services, the screen and the machine.", run_info},
    {"Transfer", "The note or an appointment to or from a desk at the printer cable.",
     run_transfer},
    {"Quit", "Leave the desk. F10 or Ctrl-C quits from anywhere.", nullptr},
}};

constexpr std::array<std::string_view, 11> kMainHelp{
    "Up and Down move, Enter opens; or press an item's first",
    "letter. Esc goes back one step, here it asks to quit.",
    "",
    "Tab (or Right) goes from the Today panel to the month:",
    "the calendar, and the appointments of each day.",
    "",
    "To add an appointment: press A, then Ins; type the date,",
    "the time and the text, each ended with Enter.",
    "",
    "F10 or Ctrl-C quits from anywhere (it asks first); F1",
    "shows the keys of each place.",
};
// Esc stands last but for the quit key: the row leaves it out first when it is short, and F10
// quits as well.
constexpr Place kMainPlace{"Enter Open  Letter Jump  Tab Month  F1 Help  Esc Quit  F10 Quit",
                           "The desk", kMainHelp};

std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& item : kMainItems)
        out.emplace_back(item.label);
    return out;
}

}  // namespace

void MainMenu::draw_inactive() {
    DataStack& data = desk_->data();
    const auto mark = data.mark();
    std::vector<std::string> list{"Desk"};
    const auto items = labels();
    list.insert(list.end(), items.begin(), items.end());
    draw_menu_inactive(desk_->caller(), layout::kMenuCorner, data.put_strings(list), std::nullopt);
}

void MainMenu::draw_desk() {
    desk_->video().clear({{1, 0}, {23, 79}}, desk_->palette().desk);
    draw_inactive();
    draw_today_panel(*desk_);
    desk_->places().show_current_keys();
}

void MainMenu::run() {
    std::vector<std::string_view> hints;
    for (const auto& item : kMainItems)
        hints.push_back(item.hint);
    const InPlace here(desk_->places(), kMainPlace);
    draw_desk();
    for (;;) {
        std::optional<MenuPosition> chosen;
        {
            const ScopedFlag waiting(waiting_);
            const LiveView panel(desk_->timers(), [this] { draw_today_contents(*desk_); });
            // Tab and Right, which uiserv's menu passes over, go from the Today panel to the
            // month view.
            const KeyHook::Exits to_month(desk_->keys(), {keys::kTab, keys::kRight});
            chosen = desk_->dialogs().menu(layout::kMenuCorner, "Desk", labels(), {}, at_, hints);
        }
        if (!chosen && desk_->keys().take_exit()) {
            run_screen(run_month_view);
            continue;
        }
        if (!chosen) {
            desk_->dialogs().confirm_quit();
            continue;
        }
        at_ = *chosen;
        run_item(chosen->current);
    }
}

void MainMenu::run_item(int item) {
    if (item < 0 || item >= static_cast<int>(kMainItems.size())) return;
    const MainItem& chosen = kMainItems[static_cast<std::size_t>(item)];
    if (!chosen.run) {
        desk_->dialogs().confirm_quit();
        return;
    }
    run_screen(chosen.run);
}

void MainMenu::run_screen(void (*screen)(Desk&)) {
    // The screen stands alone: none of the Today panel shows around its menus and boxes. The
    // whole desk comes back when it ends.
    desk_->video().clear(layout::kTodayPanel, desk_->palette().desk);
    screen(*desk_);
    draw_desk();
}

}  // namespace tsrdesk::shell
