// The alarm popup's colours and keys over the desk.
#include "desk/shell/alarm_popup.h"

#include "common/alarm_list_layout.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/video.h"

namespace tsrdesk::shell {

namespace {

// The popup's area, below the screen origin (which sysserv keeps at 0, 0).
constexpr ScreenRect kPopupArea{{2, 0}, {4, 39}};

}  // namespace

AlarmPopup::AlarmPopup(const Caller& caller, const Video& video, const Palette& palette,
                       Places& places)
    : caller_(&caller),
      video_(&video),
      palette_(&palette),
      places_(&places),
      system_data_(system_data_segment(caller)) {}

bool AlarmPopup::showing() const {
    if (system_data_ == 0) return false;
    const platform::Memory& memory = caller_->memory();
    const std::uint16_t block =
        memory.read16(FarPtr{system_data_, common::alarm_list::alarmListSegment.offset});
    return block != 0 && memory.read8(FarPtr{block, common::alarm_list::popupDepth.offset}) != 0;
}

void AlarmPopup::shows(bool waits_for_esc) {
    if (!attributes_) {
        attributes_ = video_->attributes(kPopupArea);
        video_->paint(kPopupArea, palette_->alarm);
    }
    if (waits_for_esc) return show_keys(Phase::Waiting);
    if (phase_ != Phase::None) return;
    const bool sounds =
        sound_on(*caller_, SoundSwitch::All) && sound_on(*caller_, SoundSwitch::Alarm);
    show_keys(sounds ? Phase::Sounding : Phase::Waiting);
}

void AlarmPopup::give_back() {
    if (attributes_) video_->set_attributes(kPopupArea, *attributes_);
    attributes_.reset();
    phase_ = Phase::None;
    places_->show_current_keys();
}

// While the popup shows only Esc does anything: the first ends its sound (the sound takes the
// key it stops on), the next closes it; other keys are taken by the popup and do nothing.
void AlarmPopup::show_keys(Phase phase) {
    static constexpr Place kSounding{"Esc Stop the sound, Esc again Close the alarm", "", {}};
    static constexpr Place kWaiting{"Esc Close the alarm (other keys are ignored)", "", {}};
    if (phase_ == phase) return;
    phase_ = phase;
    places_->show_keys(phase == Phase::Sounding ? kSounding : kWaiting);
}

}  // namespace tsrdesk::shell
