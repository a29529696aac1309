// The AT's real-time clock and CMOS memory (ports 70h/71h): BCD date and time, the alarm
// on IRQ 8.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/bcd.h"
#include "platform/calendar_time.h"
#include "platform/event_queue.h"
#include "platform/pic.h"

namespace tsrdesk::platform {

class Rtc {
  public:
    // CMOS register numbers.
    static constexpr std::uint8_t kSeconds = 0x00, kAlarmSeconds = 0x01, kMinutes = 0x02,
                                  kAlarmMinutes = 0x03, kHours = 0x04, kAlarmHours = 0x05,
                                  kWeekday = 0x06, kDay = 0x07, kMonth = 0x08, kYear = 0x09,
                                  kStatusA = 0x0A, kStatusB = 0x0B, kStatusC = 0x0C,
                                  kStatusD = 0x0D, kCentury = 0x32;
    static constexpr std::uint8_t kAlarmInterruptEnable = 0x20;  // status B
    static constexpr std::uint8_t kAlarmFlag = 0x20;             // status C
    static constexpr std::uint8_t kInterruptFlag = 0x80;         // status C

    // `start` is the clock's reading at virtual time zero.
    Rtc(EventQueue& events, const PitClocks& now, Pic& pic, CalendarTime start);

    [[nodiscard]] CalendarTime time() const;
    void set_time(const CalendarTime& t);
    // The virtual moment from which the clock reads the next minute.
    [[nodiscard]] PitClocks next_minute_turn() const;

    [[nodiscard]] std::uint8_t read_register(std::uint8_t index);
    void write_register(std::uint8_t index, std::uint8_t value);

    // Port 70h selects a register (bit 7 masks NMI), port 71h reads or writes it.
    static constexpr std::uint16_t kIndexPort = 0x70;
    void write_port(std::uint16_t port, std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port);
    // `index` written to port 70h, then port 71h read.
    [[nodiscard]] std::uint8_t select_and_read(std::uint8_t index) {
        index_ = index & 0x7F;
        return read_register(index_);
    }

  private:
    [[nodiscard]] std::chrono::sys_seconds clock_seconds() const;
    void reschedule_alarm();

    EventQueue* events_;
    const PitClocks* now_;
    Pic* pic_;
    std::chrono::sys_seconds base_;  // the clock's reading at virtual time zero
    std::array<std::uint8_t, 128> cmos_{};
    std::uint8_t index_ = 0;
    std::uint64_t alarm_generation_ = 0;  // invalidates alarm events scheduled before a change
    // What the clock shows in one second: its calendar and its registers from kSeconds to
    // kYear, then kCentury (the alarm registers' places unused).
    struct Second {
        CalendarTime time;
        std::array<std::uint8_t, kYear + 2> registers{};
    };
    static constexpr std::size_t kCenturyPlace = kYear + 1;
    // The second that virtual time is in now.
    [[nodiscard]] const Second& second_now() const;

    // second_ while virtual time is in [second_from_, second_until_): a program reads the
    // registers one by one, several times a second, and each second is worked out once. An
    // empty span after the clock is set.
    mutable PitClocks second_from_{0};
    mutable PitClocks second_until_{0};
    mutable Second second_;
};

}  // namespace tsrdesk::platform
