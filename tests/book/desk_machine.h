// A headless PC with the three resident programs, for the appointment book's queue tests, and
// printers that make failing appointments and moments readable.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

#include "desk/book/appointment.h"
#include "desk/book/fields.h"
#include "support/resident_machine.h"

namespace tsrdesk::book {

inline void PrintTo(const Appointment& a, std::ostream* os) {
    *os << format_appointment(a);
}

namespace testing {

using namespace std::chrono;

// "2026-12-24 09:30", or "none"; gtest cannot find a printer for a chrono type.
inline std::string shown(Moment m) {
    const auto day = floor<days>(m);
    const auto minute = (m - day).count();
    return format_date(year_month_day{day}) + ' ' +
           format_time({static_cast<int>(minute / 60), static_cast<int>(minute % 60)});
}
inline std::string shown(std::optional<Moment> m) {
    return m ? shown(*m) : "none";
}

}  // namespace testing

namespace testing {

inline year_month_day ymd(int y, unsigned m, unsigned d) {
    return year_month_day{year{y}, month{m}, day{d}};
}
inline Moment moment(int y, unsigned m, unsigned d, int hour, int minute) {
    return Moment{local_days{ymd(y, m, d)}} + hours{hour} + minutes{minute};
}
inline Appointment appointment(int y, unsigned m, unsigned d, int hour, int minute, Repeat r,
                               std::string text = "Meet") {
    return Appointment{ymd(y, m, d), {hour, minute}, r, std::move(text)};
}
// `a` as the book keeps it once its occurrence of `day` has rung.
inline Appointment rang_on(Appointment a, year_month_day day) {
    a.rang = day;
    return a;
}

// The machine's clock starts at the given moment plus `second` seconds.
struct DeskMachine : support::ResidentMachine {
    explicit DeskMachine(Moment start, int second = 0)
        : ResidentMachine(support::Residents::All, support::at_clock(clock_at(start, second))) {}

    static platform::CalendarTime clock_at(Moment start, int second) {
        const auto day = floor<days>(start);
        const year_month_day date{day};
        const auto minute = (start - day).count();
        return {int(date.year()),
                static_cast<int>(unsigned(date.month())),
                static_cast<int>(unsigned(date.day())),
                static_cast<int>(minute / 60),
                static_cast<int>(minute % 60),
                second};
    }

    std::uint8_t cmos(std::uint8_t index) {
        machine.out8(0x70, index);
        return machine.in8(0x71);
    }
    bool alarm_set() { return (cmos(0x0B) & 0x20) != 0; }
    // The clock alarm's hour and minute as BCD, HHMM.
    std::uint16_t alarm_time() { return platform::Registers::word(cmos(0x05), cmos(0x03)); }
    // Esc for the popup, `after` from now.
    void esc_after(seconds after) {
        const std::vector<platform::KeyEvent> esc = {platform::KeyEvent::stroke(0x011B)};
        machine.keyboard().type_at(machine.now() + platform::to_pit_clocks(after), esc);
    }
    std::size_t tones() { return machine.speaker().tones().size(); }

    platform::Registers caller = machine.caller_registers();
};

}  // namespace testing
}  // namespace tsrdesk::book
