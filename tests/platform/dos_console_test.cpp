// DOS's console functions and standard handles: joined to the host's streams (a headless run)
// or to the console device, the BIOS keyboard and screen.
#include <gtest/gtest.h>

#include "dos_support.h"
#include "platform/dos.h"
#include "platform/dos/string_streams.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

class Console : public ::testing::Test {
  protected:
    Console() : data_(*m_.dos().allocate(0x100)) {}

    Registers call(std::uint16_t ax, const std::function<void(Registers&)>& setup = {}) {
        return testing::call_dos(m_, data_, ax, setup);
    }
    Registers put_char(std::uint8_t c) {
        return call(0x0200, [&](Registers& r) { r.set_dl(c); });
    }
    void print(const std::string& text) {
        m_.memory().write_bytes(FarPtr{data_, 0},
                                std::vector<std::uint8_t>(text.begin(), text.end()));
        m_.memory().write8(FarPtr{data_, static_cast<std::uint16_t>(text.size())}, '$');
        call(0x0900, [](Registers& r) { r.dx = 0; });
    }
    // 3Fh or 40h on `handle` with the buffer at DS:0200h.
    Registers transfer(std::uint8_t function, std::uint16_t handle, std::uint16_t count) {
        return call(static_cast<std::uint16_t>(function << 8), [&](Registers& r) {
            r.bx = handle;
            r.cx = count;
            r.dx = 0x200;
        });
    }
    std::string buffer(std::size_t n) {
        const auto b = m_.memory().read_bytes(FarPtr{data_, 0x200}, n);
        return std::string(b.begin(), b.end());
    }
    // 0Ah into a buffer of `max` at DS:0100h; the line read.
    std::string line(std::uint8_t max, const std::string& template_text = "") {
        m_.memory().write8(FarPtr{data_, 0x100}, max);
        m_.memory().write8(FarPtr{data_, 0x101}, static_cast<std::uint8_t>(template_text.size()));
        m_.memory().write_string(FarPtr{data_, 0x102}, template_text + "\r");
        call(0x0A00, [](Registers& r) { r.dx = 0x100; });
        const std::uint8_t n = m_.memory().read8(FarPtr{data_, 0x101});
        EXPECT_EQ(m_.memory().read8(FarPtr{data_, static_cast<std::uint16_t>(0x102 + n)}), 0x0D);
        return m_.memory().read_string(FarPtr{data_, 0x102}, n);
    }
    void type(const std::string& text) { m_.keyboard().type(strokes_for_text(text)); }

    Machine m_;
    std::uint16_t data_;
};

TEST_F(Console, RedirectedInputAndOutputAsDosGivesThem) {
    StringStreams streams("ab\r\ncd\r\nXYZ\r\n");
    m_.dos().join_host_streams(&streams);
    put_char('A');
    call(0x0600, [](Registers& r) { r.set_dl('B'); });
    print("C via 09h\r\n");
    EXPECT_EQ(streams.out, "ABC via 09h\r\n");
    EXPECT_EQ(call(0x0B00).al(), 0xFF);
    EXPECT_EQ(call(0x0800).al(), 'a');
    EXPECT_EQ(call(0x0800).al(), 'b');
    EXPECT_EQ(call(0x0700).al(), 0x0D);
    const Registers direct = call(0x0600, [](Registers& r) { r.set_dl(0xFF); });
    EXPECT_FALSE(direct.flag(Flag::Zero));
    EXPECT_EQ(direct.al(), 0x0A);
    EXPECT_EQ(transfer(0x3F, 0, 2).ax, 2);
    EXPECT_EQ(buffer(2), "cd");
    EXPECT_EQ(transfer(0x3F, 0, 100).ax, 7);
    EXPECT_EQ(buffer(7), "\r\nXYZ\r\n");
    EXPECT_EQ(transfer(0x3F, 0, 100).ax, 0) << "the end: 0 bytes";
    m_.memory().write_string(FarPtr{data_, 0x200}, "to error");
    EXPECT_EQ(transfer(0x40, 2, 8).ax, 8);
    EXPECT_EQ(streams.err, "to error");
    EXPECT_EQ(transfer(0x40, 1, 0).ax, 0);
    // At the end the character functions give Ctrl-Z, and nothing waits.
    EXPECT_EQ(call(0x0800).al(), 0x1A);
    EXPECT_EQ(call(0x0100).al(), 0x1A);
    EXPECT_EQ(call(0x0B00).al(), 0x00);
    const Registers none = call(0x0600, [](Registers& r) { r.set_dl(0xFF); });
    EXPECT_TRUE(none.flag(Flag::Zero));
    EXPECT_EQ(none.al(), 0x00);
}

TEST_F(Console, TabsAreExpandedByTheConsoleFunctionsAndReadsEcho) {
    StringStreams streams("x");
    m_.dos().join_host_streams(&streams);
    print("ab\tc\r\tX\r\n");
    EXPECT_EQ(streams.out, "ab      c\r        X\r\n")
        << "to the next multiple of 8 of DOS's column, in a file too";
    streams.out.clear();
    EXPECT_EQ(call(0x0100).al(), 'x');
    EXPECT_EQ(streams.out, "x") << "01h echoes what it reads, whatever the input is";
    streams.out.clear();
    m_.memory().write_string(FarPtr{data_, 0x200}, "a\tb");
    transfer(0x40, 1, 3);
    EXPECT_EQ(streams.out, "a\tb") << "a handle write to a file is the bytes as they are";
}

TEST_F(Console, BufferedInputFromRedirectedInput) {
    StringStreams streams("hello\r\nworld\r\n0123456789\r\nend");
    m_.dos().join_host_streams(&streams);
    EXPECT_EQ(line(20), "hello");
    EXPECT_EQ(streams.out, "hello\r");
    EXPECT_EQ(line(20), "world") << "the LF after a line only moves down";
    streams.out.clear();
    EXPECT_EQ(line(5), "0123") << "a full buffer takes no more";
    EXPECT_EQ(streams.out, "\r\n0123\a\a\a\a\a\a\r")
        << "the LF of the line before, then a bell for each byte too many";
    EXPECT_EQ(line(20), "end") << "the end of the input ends the line";
}

TEST_F(Console, TheConsoleDeviceIsTheBiosKeyboardAndScreen) {
    print("one\ttwo\r\n");
    EXPECT_EQ(m_.screen().row_text(0), "one     two");
    // A handle read of the console takes a line, with editing and echo.
    type("hi\bo\r");
    EXPECT_EQ(transfer(0x3F, 0, 2).ax, 2);
    EXPECT_EQ(buffer(2), "ho");
    EXPECT_EQ(transfer(0x3F, 0, 10).ax, 2) << "the rest of the line";
    EXPECT_EQ(buffer(2), "\r\n");
    EXPECT_EQ(m_.screen().row_text(1), "ho");
    // 0Ah: Esc starts again, F3 brings back the template.
    type("zz\x1b");
    m_.keyboard().type(KeyEvent::stroke(0x3D00));
    type("!\r");
    EXPECT_EQ(line(20, "abc"), "abc!");
    // An extended key is 00h and then its scan code.
    m_.keyboard().type(KeyEvent::stroke(0x4800));
    EXPECT_EQ(call(0x0700).al(), 0x00);
    EXPECT_EQ(call(0x0700).al(), 0x48);
    // Ctrl-Z at the start of a line is the end of a handle read.
    type("\x1a\r");
    EXPECT_EQ(transfer(0x3F, 0, 10).ax, 0);
}

TEST_F(Console, DeviceInformationTellsAConsoleFromAFile) {
    struct Case {
        bool terminal;
        std::uint16_t info;
    };
    for (const Case c : {Case{true, 0x80D3}, Case{false, 0x0042}}) {
        StringStreams streams("", c.terminal);
        m_.dos().join_host_streams(&streams);
        for (std::uint16_t h = 0; h < 3; ++h)
            EXPECT_EQ(call(0x4400, [&](Registers& r) { r.bx = h; }).dx, c.info)
                << "handle " << h << (c.terminal ? " on a terminal" : " to a file");
    }
    m_.dos().join_host_streams(nullptr);
    EXPECT_EQ(call(0x4400, [](Registers& r) { r.bx = 1; }).dx, 0x80D3) << "the console again";
    EXPECT_EQ(call(0x4400, [](Registers& r) { r.bx = 4; }).dx & 0x80, 0x80) << "PRN";
}

}  // namespace
}  // namespace tsrdesk::platform
