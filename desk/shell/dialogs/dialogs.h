// The dialogs every screen builds on: uiserv's questions, message boxes and menus, each in the
// dialog colours over a saved piece of the screen, and the saved area on which a screen's own
// dialog box stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/shell/calls/caller.h"
#include "desk/shell/calls/uiserv_calls.h"

namespace tsrdesk::shell {

class DataStack;
class KeyHook;
class Places;
class Video;
struct Palette;
struct Place;

class Dialogs {
  public:
    Dialogs(const Caller& caller, DataStack& data, const Video& video, const Palette& palette,
            KeyHook& keys, Places& places)
        : caller_(&caller),
          data_(&data),
          video_(&video),
          palette_(&palette),
          keys_(&keys),
          places_(&places) {}

    // A yes/no question of the desk's own; Enter and y say yes.
    Answer ask(std::string_view title, std::string_view prompt);
    // The built-in quit question; throws QuitDesk on yes.
    void confirm_quit();
    // A refusal or a notice: uiserv's message box that beeps and waits for a key.
    void refuse(const std::vector<std::string>& lines);
    // A titled box (uiserv's 12h) over the desk until a key is pressed.
    void inform(std::string_view title, const std::vector<std::string>& lines);
    // The help of `place` in a titled box (F1).
    void show_help(const Place& place);
    // A menu with the bar on its current line and a hint per item on row 23; at most
    // `height_limit` rows high, frame included, when it is 3 or more.
    std::optional<MenuPosition> menu(ScreenPos corner, std::string_view title,
                                     const std::vector<std::string>& items,
                                     const std::vector<std::string>& second_column,
                                     MenuPosition start,
                                     const std::vector<std::string_view>& hints = {},
                                     std::uint8_t height_limit = 0);

    // How many dialogs stand over the desk now: each counts while its saved area is out.
    [[nodiscard]] int standing() const { return standing_; }

  private:
    friend class SavedArea;

    // A yes/no question of uiserv's (the built-in one without `question`) over a saved area.
    Answer pose(std::optional<FarPtr> question, std::size_t prompt_size, bool quit_question);

    const Caller* caller_;
    DataStack* data_;
    const Video* video_;
    const Palette* palette_;
    KeyHook* keys_;
    Places* places_;
    int standing_ = 0;
};

// A rectangle's characters and attributes, saved on the data stack while a dialog stands over
// it, and put back by restore() (not by the destructor: an exception that leaves the dialog
// ends the desk).
class SavedArea {
  public:
    SavedArea(Dialogs& dialogs, ScreenRect rect);
    void restore();

  private:
    Dialogs* dialogs_;
    ScreenRect rect_;
    FarPtr buffer_;
    bool restored_ = false;
};

}  // namespace tsrdesk::shell
