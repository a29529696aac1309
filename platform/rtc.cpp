// Real-time clock registers derived from virtual time, and the daily alarm.
#include "platform/rtc.h"

namespace tsrdesk::platform {

using namespace std::chrono;

Rtc::Rtc(EventQueue& events, const PitClocks& now, Pic& pic, CalendarTime start)
    : events_(&events), now_(&now), pic_(&pic), base_(start.to_sys_seconds()) {
    cmos_[kStatusA] = 0x26;  // 32.768 kHz time base, 1024 Hz rate
    cmos_[kStatusB] = 0x02;  // 24-hour, BCD, all interrupts off
    cmos_[kStatusD] = 0x80;  // battery good
}

sys_seconds Rtc::clock_seconds() const {
    return base_ + floor<seconds>(*now_);
}

CalendarTime Rtc::time() const {
    return second_now().time;
}

const Rtc::Second& Rtc::second_now() const {
    if (*now_ >= second_from_ && *now_ < second_until_) [[likely]]
        return second_;
    const sys_seconds now = clock_seconds();
    const CalendarTime t = CalendarTime::from_sys_seconds(now);
    second_.time = t;
    auto& r = second_.registers;
    r[kSeconds] = to_bcd(t.second);
    r[kMinutes] = to_bcd(t.minute);
    r[kHours] = to_bcd(t.hour);
    r[kWeekday] = to_bcd(t.weekday() + 1);
    r[kDay] = to_bcd(t.day);
    r[kMonth] = to_bcd(t.month);
    r[kYear] = to_bcd(t.year % 100);
    r[kCenturyPlace] = to_bcd(t.year / 100);
    second_from_ = ceil<PitClocks>(now - base_);
    second_until_ = ceil<PitClocks>(now + seconds{1} - base_);
    return second_;
}

PitClocks Rtc::next_minute_turn() const {
    const sys_seconds next = floor<minutes>(clock_seconds()) + minutes{1};
    return ceil<PitClocks>(next - base_);
}

void Rtc::set_time(const CalendarTime& t) {
    base_ += t.to_sys_seconds() - clock_seconds();
    second_until_ = second_from_;
    reschedule_alarm();
}

std::uint8_t Rtc::read_register(std::uint8_t index) {
    index &= 0x7F;
    switch (index) {
        case kSeconds:
        case kMinutes:
        case kHours:
        case kWeekday:
        case kDay:
        case kMonth:
        case kYear:
            return second_now().registers[index];
        case kCentury:
            return second_now().registers[kCenturyPlace];
        case kStatusC: {
            const std::uint8_t flags = cmos_[kStatusC];
            cmos_[kStatusC] = 0;  // reading status C acknowledges the interrupt
            return flags;
        }
        default:
            return cmos_[index];
    }
}

void Rtc::write_register(std::uint8_t index, std::uint8_t value) {
    index &= 0x7F;
    CalendarTime t = time();
    int* field = nullptr;
    switch (index) {
        case kSeconds:
            field = &t.second;
            break;
        case kMinutes:
            field = &t.minute;
            break;
        case kHours:
            field = &t.hour;
            break;
        case kDay:
            field = &t.day;
            break;
        case kMonth:
            field = &t.month;
            break;
        case kYear:
            t.year = t.year / 100 * 100 + from_bcd(value);
            break;
        case kCentury:
            t.year = from_bcd(value) * 100 + t.year % 100;
            break;
        case kStatusC:
        case kStatusD:
            return;  // read-only
        default:
            cmos_[index] = value;
            if (index == kAlarmSeconds || index == kAlarmMinutes || index == kAlarmHours ||
                index == kStatusB)
                reschedule_alarm();
            return;
    }
    if (!is_bcd(value)) return;
    if (field) *field = from_bcd(value);
    // Date registers are written one at a time, so a day that the new month or year lacks
    // (29 February after a new year) is held at that month's last day until the day register
    // follows. A time of day that cannot be is ignored.
    if (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31) {
        while (t.day > 28 && !t.valid())
            --t.day;
    }
    if (t.valid()) set_time(t);
}

void Rtc::reschedule_alarm() {
    const std::uint64_t generation = ++alarm_generation_;
    if ((cmos_[kStatusB] & kAlarmInterruptEnable) == 0) return;
    const std::uint8_t h = cmos_[kAlarmHours], m = cmos_[kAlarmMinutes], s = cmos_[kAlarmSeconds];
    if (!is_bcd(h) || !is_bcd(m) || !is_bcd(s) || from_bcd(h) > 23 || from_bcd(m) > 59 ||
        from_bcd(s) > 59)
        return;  // a time of day that never comes
    const sys_seconds now_s = clock_seconds();
    const auto day_start = floor<days>(now_s);
    const seconds target{from_bcd(h) * 3600 + from_bcd(m) * 60 + from_bcd(s)};
    sys_seconds when = day_start + target;
    if (when <= now_s) when += days{1};
    // The clock shows `when` from this virtual instant on.
    const PitClocks due = ceil<PitClocks>(when - base_);
    events_->schedule(due, [this, generation] {
        if (generation != alarm_generation_) return;
        cmos_[kStatusC] |= kInterruptFlag | kAlarmFlag;
        pic_->raise(8);
        reschedule_alarm();
    });
}

void Rtc::write_port(std::uint16_t port, std::uint8_t value) {
    if (port == 0x70)
        index_ = value & 0x7F;
    else
        write_register(index_, value);
}

std::uint8_t Rtc::read_port(std::uint16_t port) {
    return port == 0x70 ? index_ : read_register(index_);
}

}  // namespace tsrdesk::platform
