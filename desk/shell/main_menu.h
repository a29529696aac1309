// The main menu: one item for each thing the services do, reached by its first letter, beside
// the Today panel, from which Tab goes to the month view. Each item opens its screen, and the
// desk is drawn afresh when it returns.
// A new screen is a function `void run_x(Desk&)` in its room and an item in main_menu.cpp.
#pragma once

#include "desk/shell/calls/uiserv_calls.h"

namespace tsrdesk::shell {

class Desk;

class MainMenu {
  public:
    explicit MainMenu(Desk& desk) : desk_(&desk) {}

    // Rows 1-23 drawn afresh (the menu in its inactive look, the Today panel) and the keys of
    // the place the person is in.
    void draw_desk();
    // Until the person quits: QuitDesk leaves it.
    [[noreturn]] void run();
    // Whether the menu waits for the person to choose an item now.
    [[nodiscard]] bool waiting() const { return waiting_; }

  private:
    void draw_inactive();
    void run_item(int item);
    void run_screen(void (*screen)(Desk&));

    Desk* desk_;
    MenuPosition at_;
    bool waiting_ = false;
};

}  // namespace tsrdesk::shell
