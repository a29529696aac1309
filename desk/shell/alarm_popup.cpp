// The alarm popup's colours and keys over the desk.
#include "desk/shell/alarm_popup.h"

#include "common/alarm_list_layout.h"
#include "desk/book/clock_stamp.h"
#include "desk/book/late_ring.h"
#include "desk/shell/calls/bios_calls.h"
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
    note_when_due();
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
    depth_ = 0;
    places_->show_current_keys();
    if (noted_) places_->show_current_hint();
    noted_ = false;
}

// The popup shows its entry from before it reads a key (it empties the keyboard first) until
// its sound has ended, when it moves the entry on: the first look of each popup, at that first
// key call or a tick before it, finds the entry in front of the queue. A replacement, which
// the clock's alarm brings at its own minute, is on time, as is what a look after the move
// finds (an entry still to come).
void AlarmPopup::note_when_due() {
    const platform::Memory& memory = caller_->memory();
    const std::uint16_t block =
        memory.read16(FarPtr{system_data_, common::alarm_list::alarmListSegment.offset});
    const std::uint8_t depth = memory.read8(FarPtr{block, common::alarm_list::popupDepth.offset});
    if (depth == depth_) return;
    depth_ = depth;
    std::optional<std::string> due;
    const ClockDate date = clock_date(*caller_);
    const ClockTime time = clock_time(*caller_);
    const book::Moment now = book::Moment{std::chrono::local_days{std::chrono::year_month_day{
                                 std::chrono::year{date.year}, std::chrono::month(date.month),
                                 std::chrono::day(date.day)}}} +
                             std::chrono::hours{time.hour} + std::chrono::minutes{time.minute};
    if (memory.read8(FarPtr{block, common::alarm_list::alarmCount.offset}) > 0) {
        const std::uint16_t first =
            memory.read16(FarPtr{block, common::alarm_list::alarm_order(0).offset});
        const auto byte = [&](std::uint16_t field) {
            return memory.read8(FarPtr{block, static_cast<std::uint16_t>(first + field)});
        };
        namespace entry = common::alarm_list;
        const book::ClockStamp stamp{byte(entry::kDay), byte(entry::kMonth), byte(entry::kYear),
                                     byte(entry::kHour), byte(entry::kMinute)};
        // A late entry is of this year or the last (the day after New Year's Eve).
        if (const auto when = book::stamp_moment(stamp, date.year - 1))
            due = book::due_note(*when, now);
    }
    if (due) {
        places_->show_note("This alarm rings late: it was " + *due + ".");
        noted_ = true;
    } else if (noted_) {
        places_->show_current_hint();
        noted_ = false;
    }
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
