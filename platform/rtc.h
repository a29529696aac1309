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
    void write_port(std::uint16_t port, std::uint8_t value);
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port);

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
    mutable std::chrono::sys_seconds calendar_of_{std::chrono::sys_seconds::min()};
    mutable CalendarTime calendar_;  // time() at calendar_of_
};

}  // namespace tsrdesk::platform
