// The status line: day, date, time and the four lock indicators, kept current on the text
// screen by the timer hook; function 2Eh switches it on and off.
#include <algorithm>
#include <chrono>

#include "platform/bda.h"
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::FarPtr;
using platform::SegmentView;

// Per indicator row (Num, Caps, Scroll, Insert): its lock bit and those of its neighbours.
struct IndicatorBits {
    std::uint8_t lock, left, right;
};
constexpr IndicatorBits kIndicatorBits[4] = {
    {0x20, 0x00, 0x40}, {0x40, 0x20, 0x10}, {0x10, 0x40, 0x80}, {0x80, 0x10, 0x00}};

constexpr std::uint8_t kTimeChanged = 0x0F;
// A bit of redrawFlags of our own: the line is on but could not be drawn (no text video
// segment was known), so it is drawn whole once there is one.
constexpr std::uint8_t kDrawWhole = 0x80;
constexpr std::uint8_t kAttribute = 0x07;
constexpr std::uint16_t kFillCellOffset = 44;  // column DL + 21, 22 cells right of the anchor
constexpr std::uint16_t kFirstCellOffset = 2;  // column DL

struct TimeOfDay {
    std::uint8_t hour, minute;
};

// An hour is 100076h / 16 ticks and a minute 4450h / 16, so 1800AFh, the last tick of a day,
// shows 23:59.
// Counting the hours by subtraction and dividing once gives the same as this quotient and
// remainder; this runs on every tick.
TimeOfDay time_from_ticks(std::uint32_t ticks) {
    const std::uint32_t v = ticks * 16;
    const std::uint32_t hour = v / 0x100076;
    return {static_cast<std::uint8_t>(hour % 100),
            static_cast<std::uint8_t>(v % 0x100076 / 0x4450)};
}

// Whether time_from_ticks(ticks) is `shown`: whether ticks × 16 lies in the stretch of that
// minute. A comparison instead of the divisions, for the thousand ticks of each minute on which
// the shown time stays.
bool ticks_show(std::uint32_t ticks, TimeOfDay shown) {
    constexpr std::uint32_t kHour = 0x100076, kMinute = 0x4450;
    // Beyond these, ticks × 16 wraps or the hour is taken modulo 100: the divisions decide.
    if (ticks >= 0x10000000 || shown.hour >= 100) return false;
    const std::uint32_t v = ticks * 16;
    const std::uint32_t hour_start = shown.hour * kHour;
    const std::uint32_t first = hour_start + shown.minute * kMinute;
    const std::uint32_t end = std::min(first + kMinute, hour_start + kHour);
    return v >= first && v < end;
}

class StatusLine {
  public:
    StatusLine(Machine& m, const Registers& r) : m_(m), r_(r), data_(m.segment(r.cs)) {}

    [[nodiscard]] bool drawable() const { return data_.get(layout::videoSegment) != 0; }

    // The time from the tick count in the BIOS data area, read directly so that the BIOS's
    // once-only midnight report stays for DOS.
    [[nodiscard]] TimeOfDay time_now() const {
        const std::uint32_t ticks =
            m_.segment(platform::bda::kSegment).get(platform::bda::kTickCount);
        const TimeOfDay shown{data_.get(layout::shownHour), data_.get(layout::shownMinute)};
        return ticks_show(ticks, shown) ? shown : time_from_ticks(ticks);
    }

    // Stores the time of the tick count; returns whether it differs from the one shown. On
    // nearly every tick the count still lies in the shown minute, and one comparison tells.
    bool take_current_time() {
        const TimeOfDay shown{data_.get(layout::shownHour), data_.get(layout::shownMinute)};
        const std::uint32_t ticks =
            m_.segment(platform::bda::kSegment).get(platform::bda::kTickCount);
        if (ticks_show(ticks, shown)) return false;
        return take_time(shown, time_from_ticks(ticks));
    }

    // Stores the time `t` in place of `shown`; returns whether they differ. The shown date
    // steps on by a day when the hour goes back at a real midnight, not when the count is set
    // back.
    bool take_time(TimeOfDay shown, TimeOfDay t) {
        const std::uint8_t hour = shown.hour, minute = shown.minute;
        const bool changed = t.hour != hour || t.minute != minute;
        if (!changed) return false;  // the same bytes would go back
        if (t.hour < hour && midnight_passed(TimeOfDay{hour, minute}, t)) next_day();
        data_.set(layout::shownHour, t.hour);
        data_.set(layout::shownMinute, t.minute);
        return true;
    }

    // The BIOS reports a midnight when its count wraps (setting the count with 1Ah/01h takes
    // the report away). A program that read the report before this tick leaves the time going
    // from 23:59 to 00:00 as the count passes the day's end.
    [[nodiscard]] bool midnight_passed(TimeOfDay before, TimeOfDay now) const {
        if (m_.segment(platform::bda::kSegment).get(platform::bda::kMidnightFlag) != 0) return true;
        return before.hour == 23 && before.minute == 59 && now.hour == 0 && now.minute == 0;
    }

    void read_dos_date() {
        Registers dos = r_;
        dos.ax = 0x2A00;
        m_.interrupt(0x21, dos);
        data_.set(layout::shownDayOfWeek, dos.al());
        data_.set(layout::shownDay, dos.dl());
        data_.set(layout::shownMonth, dos.dh());
        data_.set(layout::shownYear, dos.cx);
    }

    // Reads the lock bits of the shift state; returns the bits that changed.
    std::uint8_t take_shift_state() {
        Registers keyboard = r_;
        keyboard.ax = 0x0200;
        m_.interrupt(0x16, keyboard);
        const std::uint8_t now = keyboard.al() & 0xF0;
        const std::uint8_t last = data_.get(layout::lastShiftState);
        if (now == last) return 0;
        data_.set(layout::lastShiftState, now);
        return static_cast<std::uint8_t>(now ^ last);
    }

    void draw_date() {
        std::uint16_t at = kFirstCellOffset;
        const std::uint16_t names = language_table();
        put(at, ' ');
        put_name(at, names, static_cast<std::uint8_t>(data_.get(layout::shownDayOfWeek) * 3), 3);
        put(at, ' ');
        put_two_digits(at, data_.get(layout::shownDay));
        put(at, ' ');
        put_name(at, static_cast<std::uint16_t>(names + layout::kDayNamesBytes),
                 static_cast<std::uint8_t>((data_.get(layout::shownMonth) - 1) * 3), 3);
        put(at, ' ');
        int year = data_.get(layout::shownYear) - 1900;
        if (year >= 100) year -= 100;
        put_two_digits(at, static_cast<std::uint8_t>(year));
    }

    void draw_time() {
        std::uint16_t at = kFirstCellOffset + 2 * 14;
        put(at, ' ');
        put_two_digits(at, data_.get(layout::shownHour));
        put(at, ':');
        put_two_digits(at, data_.get(layout::shownMinute));
        put(at, ' ');
    }

    void draw_indicators(std::uint8_t changed) {
        for (int row = 0; row < 4; ++row)
            if (changed & kIndicatorBits[row].lock) draw_indicator(row);
    }

  private:
    [[nodiscard]] std::uint16_t language_table() const {
        const std::uint8_t language = data_.get(layout::language);
        const int index = (language == 1 || language == 2) ? language : 0;
        return static_cast<std::uint16_t>(layout::kLanguageTables +
                                          index * layout::kLanguageTableBytes);
    }

    // Rows of text memory are 80 bytes apart in the 40-column modes 00h and 01h and 160 in the
    // others, by the mode the BIOS keeps at 40:49.
    [[nodiscard]] std::uint16_t row_bytes() const {
        const std::uint8_t mode =
            m_.segment(platform::bda::kSegment).get(platform::bda::kVideoMode);
        return (mode & 0x7F) <= 0x01 ? 80 : 160;
    }

    // The cell `offset` bytes right of the anchor. The anchor is one cell left of the line's
    // first cell, at column DL = statusColumn + 1 (8 bits), and is never written itself: so
    // DL = 00h, stored as FFh, puts the first cell at column 0 of row statusRow, not 255 cells
    // further on.
    [[nodiscard]] FarPtr cell(std::uint16_t offset) const {
        const auto first_column = static_cast<std::uint8_t>(data_.get(layout::statusColumn) + 1);
        const auto first = static_cast<std::uint16_t>(data_.get(layout::statusRow) * row_bytes() +
                                                      first_column * 2);
        return FarPtr{data_.get(layout::videoSegment),
                      static_cast<std::uint16_t>(first + offset - kFirstCellOffset)};
    }

    void put(std::uint16_t& offset, std::uint8_t ch) {
        const FarPtr at = cell(offset);
        m_.memory().write8(at, ch);
        m_.memory().write8(at.plus(1), kAttribute);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
    void put_two_digits(std::uint16_t& offset, std::uint8_t value) {
        put(offset, static_cast<std::uint8_t>('0' + value % 100 / 10));
        put(offset, static_cast<std::uint8_t>('0' + value % 10));
    }
    void put_name(std::uint16_t& offset, std::uint16_t table, std::uint8_t index, int cells) {
        for (int i = 0; i < cells; ++i)
            put(offset,
                m_.memory().read8(FarPtr{r_.cs, static_cast<std::uint16_t>(table + index + i)}));
    }

    void draw_indicator(int row) {
        const auto entry =
            static_cast<std::uint16_t>(layout::kIndicatorTable + row * layout::kIndicatorRowBytes);
        const std::uint16_t screen_offset = data_.get(platform::Field<std::uint16_t>{entry});
        const std::uint16_t letter_at =
            data_.get(platform::Field<std::uint16_t>{static_cast<std::uint16_t>(entry + 2)});
        const auto cells = static_cast<std::uint8_t>(
            data_.get(platform::Field<std::uint16_t>{static_cast<std::uint16_t>(entry + 4)}));
        const std::uint8_t fill = m_.memory().read8(cell(kFillCellOffset));
        const std::uint8_t last = data_.get(layout::lastShiftState);
        const IndicatorBits bits = kIndicatorBits[row];
        std::uint16_t at = screen_offset;
        if (last & bits.lock) {
            const std::uint8_t letter = m_.memory().read8(FarPtr{r_.cs, letter_at});
            const std::uint8_t first = letter == 'N'   ? 0
                                       : letter == 'C' ? 3
                                       : letter == 'S' ? 6
                                                       : 8;
            put(at, ' ');
            put_name(at,
                     static_cast<std::uint16_t>(language_table() + layout::kDayNamesBytes +
                                                layout::kMonthNamesBytes),
                     first, cells);
            put(at, ' ');
            return;
        }
        // Off: fill characters, but a separator shared with a lit neighbour stays a space.
        if (bits.left != 0 && (last & bits.left))
            at = static_cast<std::uint16_t>(at + 2);
        else
            put(at, fill);
        for (int i = 0; i < cells; ++i)
            put(at, fill);
        if (!(bits.right != 0 && (last & bits.right))) put(at, fill);
    }

    void next_day() {
        using namespace std::chrono;
        const year_month_day today{year{data_.get(layout::shownYear)},
                                   month{data_.get(layout::shownMonth)},
                                   day{data_.get(layout::shownDay)}};
        if (!today.ok()) return;
        const year_month_day tomorrow{sys_days{today} + days{1}};
        data_.set(layout::shownDay, static_cast<std::uint8_t>(unsigned(tomorrow.day())));
        data_.set(layout::shownMonth, static_cast<std::uint8_t>(unsigned(tomorrow.month())));
        data_.set(layout::shownYear, static_cast<std::uint16_t>(int(tomorrow.year())));
        data_.set(layout::shownDayOfWeek,
                  static_cast<std::uint8_t>((data_.get(layout::shownDayOfWeek) + 1) % 7));
    }

    Machine& m_;
    const Registers& r_;
    SegmentView data_;
};

}  // namespace

// Every timer tick while the line is on: the date and time are drawn when the minute changes,
// an indicator when its lock key changes. Nothing is drawn while no text video segment is
// known (it would land on the vector table); the line is drawn whole once there is one.
void refresh_status_line(Machine& m, const Registers& r) {
    const SegmentView data = m.segment(r.cs);
    StatusLine line(m, r);
    data.set(layout::changedShiftBits, std::uint8_t{0});
    const std::uint8_t old_flags = data.get(layout::redrawFlags);
    std::uint8_t flags = old_flags & kDrawWhole;
    if (line.take_current_time()) flags |= kTimeChanged;
    const bool drawable = line.drawable();
    const bool whole = drawable && (flags & kDrawWhole);
    if (!drawable) flags |= kDrawWhole;
    if (whole) flags &= static_cast<std::uint8_t>(~kDrawWhole);
    if (flags != old_flags) data.set(layout::redrawFlags, flags);
    if (drawable && (whole || (flags & kTimeChanged))) {
        line.draw_date();
        line.draw_time();
    }
    const std::uint8_t changed = line.take_shift_state();
    data.set(layout::changedShiftBits, whole ? std::uint8_t{0xF0} : changed);
    if (drawable && (whole || changed != 0)) line.draw_indicators(whole ? 0xF0 : changed);
}

// 2Eh. AL = 00h switches the line off (it stays on the screen as last drawn). Any other AL
// switches it on with its first cell at row DH, column DL, reading the date from DOS and
// drawing it all.
void status_line_switch(Machine& m, Registers& r) {
    const SegmentView data = m.segment(r.cs);
    if (r.al() == 0x00) {
        data.set(layout::statusEnabled, std::uint8_t{0});
        return;
    }
    data.set(layout::statusEnabled, r.al());
    data.set(layout::statusColumn, static_cast<std::uint8_t>(r.dl() - 1));
    data.set(layout::statusRow, r.dh());
    StatusLine line(m, r);
    const bool drawable = line.drawable();
    line.read_dos_date();
    if (drawable) line.draw_date();
    const TimeOfDay now = line.time_now();
    data.set(layout::shownHour, now.hour);
    data.set(layout::shownMinute, now.minute);
    if (drawable) line.draw_time();
    data.set(layout::lastShiftState, std::uint8_t{0xFF});
    line.take_shift_state();
    data.set(layout::changedShiftBits, std::uint8_t{0xF0});
    if (drawable) line.draw_indicators(0xF0);
    const std::uint8_t flags = data.get(layout::redrawFlags);
    data.set(layout::redrawFlags,
             static_cast<std::uint8_t>(drawable ? flags & ~kDrawWhole : flags | kDrawWhole));
}

}  // namespace tsrdesk::sysserv
