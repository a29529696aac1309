// Where the person is in the desk, on the screen's last two rows: row 24 shows the keys that
// work in the place they are in (and F1 its help, through the dialogs), row 23 a hint.
#pragma once

#include <string>
#include <string_view>

#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/place.h"
#include "desk/shell/screen/video.h"

namespace tsrdesk::shell {

class Places {
  public:
    // `lock_key_legend`: the front end's legend of the lock keys, at the right of row 24.
    Places(const Video& video, const Palette& palette, std::string lock_key_legend)
        : video_(&video), palette_(&palette), legend_(std::move(lock_key_legend)) {}

    // The place the person is in, if any.
    [[nodiscard]] const Place* current() const { return current_; }
    // Row 23: what the item under the bar does, or what happens now.
    void show_hint(std::string_view hint);
    // Row 23 shows `note` over the hint, until show_current_hint() puts the hint back.
    void show_note(std::string_view note) const { write_hint(note); }
    void show_current_hint() const { write_hint(hint_); }
    // Row 24: the keys of `place`. When the row is too short, pairs are left out from the end,
    // but never the last one (the quit key).
    void show_keys(const Place& place) const;
    // Row 24 for the place the person is in, after something else stood there.
    void show_current_keys() const {
        if (current_) show_keys(*current_);
    }

  private:
    friend class InPlace;
    void write_hint(std::string_view text) const;

    const Video* video_;
    const Palette* palette_;
    std::string legend_;
    std::string hint_;
    const Place* current_ = nullptr;
};

// While it lives, the person is in `place`: its keys on row 24, an empty hint row; the place
// before comes back when it goes.
class InPlace {
  public:
    InPlace(Places& places, const Place& place);
    ~InPlace();
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

  private:
    Places* places_;
    const Place* previous_;
};

}  // namespace tsrdesk::shell
