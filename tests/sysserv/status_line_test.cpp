// The status line: layout, indicators, languages, time and date boundaries, the mended faults,
// and a run across midnight into the year 2000.
#include <gtest/gtest.h>

#include "platform/bda.h"
#include "platform/dos.h"
#include "support/screen_region.h"
#include "sysserv_fixture.h"

namespace tsrdesk::sysserv {
namespace {

using support::shows;
using support::whole_rows;
using testing::SysservMachine;
using namespace platform;

MachineProfile at_time(int year, int month, int day, int hour, int minute, int second) {
    return support::at_clock({year, month, day, hour, minute, second});
}

// sysserv with the video segment known (function 0Dh called in mode 3).
struct LineMachine : SysservMachine {
    explicit LineMachine(MachineProfile p = at_time(1991, 6, 3, 9, 0, 0))
        : SysservMachine(std::move(p)) {
        call(0x0D00);
    }
    void set_locks(std::uint8_t locks) {
        const SegmentView bda = machine.segment(bda::kSegment);
        bda.set(bda::kShiftFlags,
                static_cast<std::uint8_t>((bda.get(bda::kShiftFlags) & 0x0F) | locks));
    }
    void put_char(int row, int column, char c) {
        machine.memory().write8(FarPtr{0xB800, static_cast<std::uint16_t>(row * 160 + column * 2)},
                                static_cast<std::uint8_t>(c));
    }
    void line_on(std::uint8_t row, std::uint8_t column) {
        call([&](Registers& r) {
            r.ax = 0x2E01;
            r.dx = Registers::word(row, column);
        });
    }
    // Whether row `row` shows `text` from column `column` and blanks elsewhere, and the rows
    // above and below it are blank.
    ::testing::AssertionResult shows_line(int row, int column, const std::string& text) {
        const int top = std::max(row - 1, 0), bottom = std::min(row + 1, 24);
        support::Picture rows(static_cast<std::size_t>(bottom - top + 1));
        rows[static_cast<std::size_t>(row - top)] = std::string(column, ' ') + text;
        return shows(machine.screen(), whole_rows(top, bottom - top + 1), rows);
    }
    void tick() { machine.idle(kTickLength); }
    // A mode set through the BIOS, then function 0Dh, as a program that switches modes does.
    void set_mode(std::uint8_t mode) {
        Registers video = machine.caller_registers();
        video.ax = mode;
        machine.interrupt(0x10, video);
        call(0x0D00);
    }
};

TEST(StatusLine, FillsItsColumnsAndReadsTheFillCharacter) {
    LineMachine s;
    s.put_char(0x18, 0x3F, '-');
    s.put_char(0x18, 0x29, '<');
    s.line_on(0x18, 0x2A);
    EXPECT_TRUE(shows(s.machine.screen(), whole_rows(0x17, 2),
                      {"", std::string(0x29, ' ') + "< Mon 03 Jun 91 09:00 -----------------"},
                      {".", "."}, {{'.', 0x07}}));
}

// Where the line lands for every row at the first columns and the last one that fits, in an
// 80- and a 40-column mode: its first cell at column DL of row DH, rows as far apart as the
// mode's, and no other byte of the text memory written.
TEST(StatusLine, ItsFirstCellIsAtRowDhColumnDlInEveryRowAndMode) {
    struct Mode {
        std::uint8_t mode;
        int row_bytes;
        std::uint8_t last_column;  // the 38 cells end in the row's last column
    };
    const std::string line = " Mon 03 Jun 91 09:00 ? NUM CAP SC INS ";  // ? never written
    constexpr std::uint16_t kTextBytes = 0x8000;
    for (const Mode mode : {Mode{0x03, 160, 80 - 38}, Mode{0x01, 80, 40 - 38}}) {
        LineMachine s;
        s.set_mode(mode.mode);
        s.set_locks(0xF0);
        for (std::uint8_t row = 0; row < 25; ++row)
            for (const std::uint8_t column : {std::uint8_t{0}, std::uint8_t{1}, mode.last_column}) {
                const FarPtr text{0xB800, 0};
                std::vector<std::uint8_t> expected(kTextBytes);
                for (std::size_t i = 0; i < expected.size(); i += 2) {
                    expected[i] = '.';
                    expected[i + 1] = 0x1E;
                }
                s.machine.memory().write_bytes(text, expected);
                for (std::size_t i = 0; i < line.size(); ++i) {
                    if (line[i] == '?') continue;
                    const auto at =
                        static_cast<std::size_t>(row * mode.row_bytes) + (column + i) * 2;
                    expected[at] = static_cast<std::uint8_t>(line[i]);
                    expected[at + 1] = 0x07;
                }
                s.line_on(row, column);
                EXPECT_EQ(s.machine.memory().read_bytes(text, kTextBytes), expected)
                    << "mode " << int(mode.mode) << ", row " << int(row) << ", column "
                    << int(column) << ":\n"
                    << s.machine.screen().text();
            }
    }
}

TEST(StatusLine, IndicatorsShareTheirSeparators) {
    struct Case {
        const char* name;
        std::uint8_t locks;
        std::string cells;  // DL+22 .. DL+37
    };
    const Case cases[] = {
        {"all off", 0x00, "----------------"},
        {"num and insert", 0x20 | 0x80, " NUM ------ INS "},
        {"caps only", 0x40, "---- CAP -------"},
        {"all on", 0xF0, " NUM CAP SC INS "},
        {"scroll only", 0x10, "-------- SC ----"},
    };
    for (const auto& c : cases) {
        LineMachine s;
        s.put_char(2, 10 + 21, '-');
        s.set_locks(c.locks);
        s.line_on(2, 10);
        EXPECT_TRUE(s.shows_line(2, 10, " Mon 03 Jun 91 09:00 -" + c.cells)) << c.name;
    }
}

TEST(StatusLine, LockChangesRedrawTheirIndicatorOnTheNextTick) {
    LineMachine s;
    s.put_char(2, 31, '-');
    s.set_locks(0x20 | 0x40);
    s.line_on(2, 10);
    const std::string date = " Mon 03 Jun 91 09:00 -";
    EXPECT_TRUE(s.shows_line(2, 10, date + " NUM CAP -------"));
    s.machine.keyboard().type(tap(ShiftKey::NumLock));
    s.machine.idle(std::chrono::milliseconds(200));
    EXPECT_TRUE(s.shows_line(2, 10, date + "---- CAP -------"))
        << "Caps keeps its separator a space";
    EXPECT_EQ(s.data().get(layout::lastShiftState), 0x40);
    s.machine.keyboard().type(tap(ShiftKey::Insert));
    s.machine.idle(std::chrono::milliseconds(200));
    EXPECT_TRUE(s.shows_line(2, 10, date + "---- CAP -- INS "));
}

TEST(StatusLine, LanguagesNameTheDayMonthAndIndicators) {
    struct Case {
        std::uint8_t language;
        std::string date, indicators;
    };
    const Case cases[] = {
        {0, " Mon 03 Jun 91 09:00 ", " NUM CAP SC INS "},
        {1, " Lun 03 Jun 91 09:00 ", " NUM MAJ SC INS "},
        {2, " Mo  03 Jun 91 09:00 ", " NUM GRß RL ENF "},
        {5, " Mon 03 Jun 91 09:00 ", " NUM CAP SC INS "},
    };
    for (const auto& c : cases) {
        LineMachine s;
        s.call([&](Registers& r) {
            r.ax = 0x2801;
            r.dx = static_cast<std::uint16_t>(c.language << 8);
        });
        s.set_locks(0xF0);
        s.line_on(0, 1);
        EXPECT_TRUE(s.shows_line(0, 1, c.date + " " + c.indicators)) << int(c.language);
    }
    LineMachine s(at_time(1991, 2, 10, 9, 0, 0));
    s.call([](Registers& r) {
        r.ax = 0x2801;
        r.dx = 0x0100;
    });
    s.line_on(0, 1);
    EXPECT_TRUE(s.shows_line(0, 1, " Dim 10 Fév 91 09:00"));
}

TEST(StatusLine, LanguageChangeShowsAtTheNextMinuteNotAtOnce) {
    LineMachine s(at_time(1991, 6, 3, 9, 0, 50));
    s.line_on(0, 1);
    s.call([](Registers& r) {
        r.ax = 0x1809;
        r.dx = 0x0200;
    });
    s.tick();
    EXPECT_TRUE(s.shows_line(0, 1, " Mon 03 Jun 91 09:00"));
    s.machine.idle(std::chrono::seconds(15));
    EXPECT_TRUE(s.shows_line(0, 1, " Mo  03 Jun 91 09:01"));
}

TEST(StatusLine, YearsShowTwoDigits) {
    struct Case {
        int year;
        std::string shown;
    };
    for (const auto& c : {Case{1980, " Tue 01 Jan 80 12:00"}, Case{1992, " Wed 01 Jan 92 12:00"},
                          Case{1999, " Fri 01 Jan 99 12:00"}, Case{2000, " Sat 01 Jan 00 12:00"},
                          Case{2099, " Thu 01 Jan 99 12:00"}}) {
        LineMachine s(at_time(c.year, 1, 1, 12, 0, 0));
        s.line_on(0, 1);
        EXPECT_TRUE(s.shows_line(0, 1, c.shown)) << c.year;
    }
}

TEST(StatusLine, TimeOfDayFromTheTickCount) {
    struct Case {
        std::uint32_t ticks;
        std::string shown;
    };
    const Case cases[] = {
        {1092, "00:00"}, {1093, "00:01"}, {65543, "00:59"}, {65544, "01:00"}, {0x1800AF, "23:59"}};
    for (const auto& c : cases) {
        LineMachine s;
        s.line_on(0, 1);
        // One tick before, so the tick counts it up to the value and refreshes the line.
        s.call([](Registers&) {});
        Registers set = s.machine.caller_registers();
        set.ax = 0x0100;
        set.cx = static_cast<std::uint16_t>((c.ticks - 1) >> 16);
        set.dx = static_cast<std::uint16_t>(c.ticks - 1);
        s.machine.interrupt(0x1A, set);
        s.tick();
        EXPECT_TRUE(s.shows_line(0, 1, " Mon 03 Jun 91 " + c.shown)) << c.ticks;
    }
}

TEST(StatusLine, DrawsDateAndTimeOncePerMinute) {
    LineMachine s(at_time(1991, 6, 3, 9, 0, 10));
    s.line_on(0, 1);
    s.put_char(0, 2, 'X');  // a cell of the date; only a redraw puts the day name back
    s.machine.idle(std::chrono::seconds(45));
    EXPECT_TRUE(s.shows_line(0, 1, " Xon 03 Jun 91 09:00")) << "no redraw within the minute";
    s.machine.idle(std::chrono::seconds(10));
    EXPECT_TRUE(s.shows_line(0, 1, " Mon 03 Jun 91 09:01"));
}

TEST(StatusLine, OffLeavesItAndOnAgainRereadsAndRedraws) {
    LineMachine s;
    s.line_on(0, 1);
    const Registers off = s.call([](Registers& r) {
        r.ax = 0x2E00;
        r.bx = 0x1234;
        r.dx = 0x5678;
    });
    EXPECT_EQ(off.bx, 0x1234);
    EXPECT_EQ(off.dx, 0x5678);
    s.set_locks(0x80);
    s.machine.idle(std::chrono::seconds(70));
    EXPECT_TRUE(s.shows_line(0, 1, " Mon 03 Jun 91 09:00")) << "frozen while off";
    Registers date = s.machine.caller_registers();
    date.ax = 0x2B00;
    date.cx = 1992;
    date.dx = 0x021D;  // 29 February
    s.machine.interrupt(0x21, date);
    s.line_on(0, 1);
    EXPECT_TRUE(s.shows_line(0, 1, " Sat 29 Feb 92 09:01              INS"));
}

TEST(StatusLine, NothingIsDrawnUntilAVideoSegmentIsKnown) {
    SysservMachine s(at_time(1991, 6, 3, 9, 0, 0));
    const auto vectors = s.machine.memory().read_bytes(FarPtr{0, 0}, 0x400);
    s.call([](Registers& r) {
        r.ax = 0x2E01;
        r.dx = 0x0001;
    });
    s.machine.idle(std::chrono::seconds(2));
    EXPECT_EQ(s.machine.memory().read_bytes(FarPtr{0, 0}, 0x400), vectors)
        << "the vector table is untouched";
    EXPECT_EQ(s.machine.screen().row_text(0), "");
    s.call(0x0D00);
    s.machine.idle(kTickLength);
    EXPECT_EQ(s.machine.screen().row_text(0), "  Mon 03 Jun 91 09:00");

    // Mode 83h (mode 3, its memory kept) reports bit 7, and function 0Dh knows no text memory
    // for it: the line waits, and comes back whole once 0Dh is called in a text mode it knows.
    LineMachine kept;
    kept.set_mode(0x83);
    kept.line_on(5, 0);
    kept.machine.idle(std::chrono::seconds(2));
    EXPECT_EQ(kept.machine.screen().text(), std::string(25, '\n'));
    kept.set_mode(0x03);
    kept.tick();
    EXPECT_EQ(kept.machine.screen().row_text(5), " Mon 03 Jun 91 09:00");
}

TEST(StatusLine, DosStillSeesMidnight) {
    LineMachine s(at_time(1991, 6, 3, 23, 59, 50));
    s.line_on(0, 1);
    s.machine.idle(std::chrono::seconds(20));
    Registers date = s.machine.caller_registers();
    date.ax = 0x2A00;
    s.machine.interrupt(0x21, date);
    EXPECT_EQ(date.dx, 0x0604) << "the line read the ticks without taking the midnight report";
}

// Only a real midnight steps the shown date on: setting the count back does not, and a midnight
// whose BIOS report a timer hook took first still does. The line's cells, characters and
// attributes, before and after.
TEST(StatusLine, TheDateStepsOnOnlyAtARealMidnight) {
    struct Case {
        const char* name;
        CalendarTime start;
        bool hook_takes_report;
        std::uint32_t set_ticks;  // 0: the count is not set
        int seconds;
        std::string before, after;  // columns 1-38
        std::uint16_t dos_date;     // DH month, DL day
    };
    const std::uint32_t ten_o_clock = (10 * 0x100076 + 15) / 16;
    const Case cases[] = {
        {"count set back from 15:00 to 10:00",
         {1991, 6, 3, 15, 0, 0},
         false,
         ten_o_clock,
         1,
         " Mon 03 Jun 91 15:00 -----------------",
         " Mon 03 Jun 91 10:00 -----------------",
         0x0603},
        {"a 1Ch hook takes the report",
         {1991, 6, 3, 23, 59, 50},
         true,
         0,
         20,
         " Mon 03 Jun 91 23:59 -----------------",
         " Tue 04 Jun 91 00:00 -----------------",
         0x0603},
    };
    for (const auto& c : cases) {
        LineMachine s(at_time(c.start.year, c.start.month, c.start.day, c.start.hour,
                              c.start.minute, c.start.second));
        if (c.hook_takes_report) {
            const FarPtr previous = s.machine.vector(0x1C);
            s.machine.set_vector(0x1C,
                                 s.machine.add_host_routine([previous](Machine& m, Registers& r) {
                                     m.chain(previous, r);
                                     Registers ticks = r;
                                     ticks.ax = 0x0000;
                                     m.interrupt(0x1A, ticks);
                                 }));
        }
        s.put_char(0, 1 + 21, '-');
        s.line_on(0, 1);
        // The line's cells and the rest of its row, characters and attributes.
        const auto line_shows = [&](const std::string& text) {
            return shows(s.machine.screen(), whole_rows(0), {" " + text}, {"."}, {{'.', 0x07}});
        };
        EXPECT_TRUE(line_shows(c.before)) << c.name;
        if (c.set_ticks != 0) {
            Registers set = s.machine.caller_registers();
            set.ax = 0x0100;
            set.cx = static_cast<std::uint16_t>(c.set_ticks >> 16);
            set.dx = static_cast<std::uint16_t>(c.set_ticks);
            s.machine.interrupt(0x1A, set);
        }
        s.machine.idle(std::chrono::seconds(c.seconds));
        EXPECT_TRUE(line_shows(c.after)) << c.name << ": the attributes as they were";
        Registers date = s.machine.caller_registers();
        date.ax = 0x2A00;
        s.machine.interrupt(0x21, date);
        EXPECT_EQ(date.dx, c.dos_date) << c.name;
    }
}

TEST(StatusLine, AcrossMidnightIntoTheYear2000) {
    LineMachine s(at_time(1999, 12, 31, 23, 58, 30));
    s.put_char(3, 5 + 21, '.');
    s.line_on(3, 5);
    EXPECT_TRUE(s.shows_line(3, 5, " Fri 31 Dec 99 23:58 ................."));
    s.machine.idle(std::chrono::seconds(40));  // 23:59:10
    s.machine.keyboard().type(tap(ShiftKey::CapsLock));
    s.machine.idle(std::chrono::seconds(20));  // 23:59:30
    EXPECT_TRUE(s.shows_line(3, 5, " Fri 31 Dec 99 23:59 ..... CAP ......."));
    s.machine.idle(std::chrono::seconds(60));  // 00:00:30
    EXPECT_TRUE(s.shows_line(3, 5, " Sat 01 Jan 00 00:00 ..... CAP ......."));
}

}  // namespace
}  // namespace tsrdesk::sysserv
