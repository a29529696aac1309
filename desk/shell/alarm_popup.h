// The desk's side of alarmpop's popup. The popup writes only characters, so while it shows the
// desk gives its area the alarm colours and tells on row 24 how it closes; the desk's own
// colours and keys come back when it has gone. The popup's title gives the moment it rings,
// so for an alarm that rings late row 23 says when it was due. The desk looks at each tick and at
// each key the popup reads (a popup that the timer's own work brought up shows with no tick's work
// in between).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

class Places;
class Video;
struct Palette;

class AlarmPopup {
  public:
    // Finds the SystemDataBlock, where alarmpop's AlarmListBlock is named.
    AlarmPopup(const Caller& caller, const Video& video, const Palette& palette, Places& places);

    // Whether the alarm popup shows now.
    [[nodiscard]] bool showing() const;
    // The popup shows: its colours and keys. `waits_for_esc` when it reads a key with none
    // waiting: its sound is over, and the next Esc closes it.
    void shows(bool waits_for_esc);
    // No popup shows now: what it had taken back, if anything.
    void gone() {
        if (attributes_ || phase_ != Phase::None) give_back();
    }

  private:
    enum class Phase { None, Sounding, Waiting };
    void give_back();
    void show_keys(Phase phase);
    // The note of a popup that has just come up: its entry is still the queue's first.
    void note_when_due();

    const Caller* caller_;
    const Video* video_;
    const Palette* palette_;
    Places* places_;
    std::uint16_t system_data_;
    // The popup's area: its attributes while the popup shows.
    std::optional<std::string> attributes_;
    Phase phase_ = Phase::None;
    std::uint8_t depth_ = 0;  // the popupDepth last seen: a replacement raises it
    bool noted_ = false;      // row 23 shows the note of a late alarm
};

}  // namespace tsrdesk::shell
